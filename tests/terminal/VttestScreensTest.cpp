// vttest's screens on the Terminal's screen, held to those stored in
// tests/terminal/data/vttest/<path>.txt: every wait for the keyboard (menus,
// pauses, answers the screen does not give) with the screen's text, cursor,
// attributes, colours and line sizes. A run writes the screens it saw to
// <build>/vttest/<path>.txt, the file to take in place of the stored one
// once a change of the screen is meant (and judged against xterm's).

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "terminal/VttestSession.h"

namespace {

using vttest_screens::MenuPath;
using vttest_screens::Wait;

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What vttest showed on each path, or why it could not be run through it.
struct Seen {
    std::vector<Wait> waits;
    std::string failure;
};

class VttestScreens : public ::testing::TestWithParam<MenuPath> {
public:
    // Every path at once, each vttest on a screen of its own: vttest spends
    // most of its time sleeping (a tenth of a second before it reads each
    // answer), so the paths take together about as long as the longest.
    static void SetUpTestSuite() {
        std::vector<std::future<std::vector<Wait>>> runs;
        for (const MenuPath& path : vttest_screens::MenuPaths()) {
            runs.push_back(std::async(std::launch::async, [&path] {
                return vttest_screens::RunVttest(path, std::chrono::seconds(60));
            }));
        }
        for (std::size_t i = 0; i < runs.size(); ++i) {
            Seen& seen = seen_[vttest_screens::MenuPaths()[i].name];
            try {
                seen.waits = runs[i].get();
            } catch (const std::exception& e) {
                seen.failure = e.what();
            }
        }
    }

protected:
    static inline std::map<std::string, Seen> seen_;
};

TEST_P(VttestScreens, EveryMenuShowsWhatItShowedBefore) {
    const MenuPath& path = GetParam();
    const std::filesystem::path stored =
        std::filesystem::path(MARQUELL_SOURCE_DIR) / "tests/terminal/data/vttest" / (std::string(path.name) + ".txt");
    ASSERT_EQ(seen_[path.name].failure, "");
    const std::vector<Wait>& seen = seen_[path.name].waits;
    const std::filesystem::path written = std::filesystem::path(MARQUELL_BINARY_DIR) / "vttest" / stored.filename();
    std::filesystem::create_directories(written.parent_path());
    std::ofstream(written, std::ios::binary) << vttest_screens::WaitsAsText(seen);

    const std::vector<Wait> expected = vttest_screens::WaitsFromText(ReadFile(stored));
    ASSERT_FALSE(expected.empty()) << "no screens stored in " << stored << "; those seen: " << written;

    for (std::size_t i = 0; i < std::min(expected.size(), seen.size()); ++i) {
        ASSERT_EQ(seen[i].title, expected[i].title) << "vttest went another way; its screens: " << written;
        EXPECT_EQ(seen[i].screen, expected[i].screen) << seen[i].title << " (all screens: " << written << ")";
    }
    EXPECT_EQ(seen.size(), expected.size()) << "vttest waited another number of times; its screens: " << written;
}

INSTANTIATE_TEST_SUITE_P(Menus, VttestScreens, ::testing::ValuesIn(vttest_screens::MenuPaths()),
                         [](const ::testing::TestParamInfo<MenuPath>& info) {
                             std::string name;
                             bool upper = true;
                             for (const char c : std::string(info.param.name)) {
                                 if (c == '-') {
                                     upper = true;
                                     continue;
                                 }
                                 name += upper ? static_cast<char>(c - 'a' + 'A') : c;
                                 upper = false;
                             }
                             return name;
                         });

}  // namespace
