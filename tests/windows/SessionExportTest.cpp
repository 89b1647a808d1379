// Writing the selected sessions to a session export file.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/Testing.h"
#include "grid/GridTesting.h"
#include "platform/core/Dialogs.h"
#include "platform/core/Dictionary.h"
#include "platform/core/PropertyList.h"
#include "platform/core/Scheduler.h"
#include "platform/core/Variant.h"
#include "windows/SessionExport.h"
#include "windows/SessionTablesTesting.h"
#include "common/Folders.h"

using namespace windows_testing;

namespace {

// A file that cannot be opened reads as an empty string, so compare with expected content and not
// with emptiness.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Keeps the dictionary's own order, so comparisons with this list check the order of the keys as
// well.
std::vector<std::string> Keys(const fw::Dictionary& dictionary) {
    std::vector<std::string> keys;
    for (const auto& key : dictionary.Keys()) keys.push_back(key.ToString());
    return keys;
}

class SessionExportTest : public ::testing::Test {
protected:
    // Web and db belong to group 0, Alpha to no group, and group 1 is empty. Db gets no row of its
    // own, so a test can reach it only through a folder row.
    void SetUp() override {
        folder = temp.Path();
        file = folder / "Sessions.mq3";
        tables.AddGroup("0", "Servers");
        tables.AddGroup("1", "Nobody");
        auto web = Session("web & <mail>", {"0"});
        // Stored as a number on purpose: the export is expected to hold the text "22".
        web->Set(fw::Variant("Port"), fw::Variant(22));
        // Two entries parted by a carriage return, their fields by tabs, the second with an empty
        // field. The export has to keep all of these characters exactly.
        web->Set(fw::Variant("Forwarding"), fw::Variant("L\tnear\t8080\tfar\t80\rR\t\t9000\tfar\t22"));
        tables.AddSession("1000", web);
        tables.AddSession("1001", Session("db", {"0"}));
        tables.AddSession("1002", Session("Alpha"));
        list = grid_testing::OpenGrid();
        SetUpSessionList(*list);
        all = AddFolderRow(*list, "All Sessions", "All Sessions");
        servers = AddFolderRow(*list, "Servers", "0");
        web_ = AddSessionRow(*list, "1000");
        nobody = AddFolderRow(*list, "Nobody", "1");
        alpha = AddSessionRow(*list, "1002");
    }

    fw::ScopedVirtualScheduler clock;
    testing_support::RecordingErrorSink sink;
    fw::ScriptedDialogs dialogs;
    ScopedTables tables;
    testing_support::TempFolder temp{"export"};
    std::filesystem::path folder, file;
    std::shared_ptr<grid_testing::TestGrid> list;
    std::int64_t all = 0, servers = 0, web_ = 0, nobody = 0, alpha = 0;
};

TEST_F(SessionExportTest, WritesTheSelectedSessionsOnceAsTheirStoredForm) {
    // Web is reached twice, through its folder and through its own row, yet must be written once.
    // The empty folder adds nothing, so 1000 and 1001 are the whole result.
    list->setSelected(servers, true);
    list->setSelected(web_, true);
    list->setSelected(nobody, true);
    dialogs.AnswerSave(file.string());
    EXPECT_TRUE(SessionExport::ExportSelection(*list));

    ASSERT_EQ(dialogs.Requests().size(), 1u);
    const auto& request = dialogs.Requests()[0].save;
    EXPECT_EQ(request.suggestedName, "Untitled.mq3");
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].patterns, (std::vector<std::string>{"*.mq3"}));

    const fw::DictionaryRef root = fw::ReadPropertyListFile(file);
    EXPECT_EQ(Keys(*root), (std::vector<std::string>{"1000", "1001"}));
    const auto web = root->Value(fw::Variant("1000")).AsObject<fw::Dictionary>();
    ASSERT_TRUE(web);
    // The label holds characters that XML must escape, so this checks that they survive both
    // writing and reading.
    EXPECT_EQ(web->Value(fw::Variant("SessionLabel")), fw::Variant("web & <mail>"));
    EXPECT_EQ(web->Value(fw::Variant("ToFront")), fw::Variant("True"));
    EXPECT_EQ(web->Value(fw::Variant("Port")), fw::Variant("22"));
    EXPECT_EQ(web->Value(fw::Variant("Forwarding")), fw::Variant("L\tnear\t8080\tfar\t80\rR\t\t9000\tfar\t22"));
    const auto groups = web->Value(fw::Variant("Groups")).AsObject<fw::Dictionary>();
    ASSERT_TRUE(groups);
    EXPECT_EQ(groups->Value(fw::Variant("0")), fw::Variant("1"));
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(SessionExportTest, AllSessionsExportsEverySession) {
    list->setSelected(all, true);
    // Alpha is in no group, so only the "All Sessions" row or its own row can bring it in.
    // Selecting both must still give one entry for 1002.
    list->setSelected(alpha, true);
    dialogs.AnswerSave(file.string());
    EXPECT_TRUE(SessionExport::ExportSelection(*list));
    EXPECT_EQ(Keys(*fw::ReadPropertyListFile(file)), (std::vector<std::string>{"1000", "1001", "1002"}));
}

// An empty selection is no error: the export succeeds and leaves a readable file with no entries.
TEST_F(SessionExportTest, NothingSelectedWritesAnEmptyDictionary) {
    dialogs.AnswerSave(file.string());
    EXPECT_TRUE(SessionExport::ExportSelection(*list));
    EXPECT_EQ(fw::ReadPropertyListFile(file)->Count(), 0);
}

TEST_F(SessionExportTest, CancellingWritesNothing) {
    list->setSelected(all, true);
    dialogs.AnswerSave(std::nullopt);
    // False here means only that nothing was exported. A cancelled dialog must not be reported as
    // an error, which the empty sink below checks.
    EXPECT_FALSE(SessionExport::ExportSelection(*list));
    // Looks at the whole folder, so a leftover temporary file would fail the test too.
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(SessionExportTest, AnExistingFileIsReplaced) {
    { std::ofstream(file) << "old"; }
    list->setSelected(alpha, true);
    dialogs.AnswerSave(file.string());
    EXPECT_TRUE(SessionExport::ExportSelection(*list));
    // Reading the file as a property list also shows that nothing of the old text is left in it.
    EXPECT_EQ(Keys(*fw::ReadPropertyListFile(file)), (std::vector<std::string>{"1002"}));
}

TEST_F(SessionExportTest, AFailedWriteKeepsTheOldFileAndSaysWhy) {
    { std::ofstream(file) << "old content"; }
    list->setSelected(all, true);
    dialogs.AnswerSave(file.string());
    {
        // The new content cannot be written: no file of this process may grow beyond 8 bytes.
        const auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        // Only the soft limit is lowered. The hard limit stays as it was, so the process may raise
        // the soft one again afterwards.
        rlimit small = old;
        small.rlim_cur = 8;
        // With SIGXFSZ ignored, a write past the limit fails with an error code, where the
        // signal's default action would end the test process.
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        EXPECT_FALSE(SessionExport::ExportSelection(*list));
        ::setrlimit(RLIMIT_FSIZE, &old);
        ::signal(SIGXFSZ, oldSignal);
    }
    // The old text is 11 bytes long and could not have been written again under the 8-byte limit,
    // so finding it whole shows that it was never overwritten.
    EXPECT_EQ(ReadAll(file), "old content");
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].location, "ShortcutListWindow.export");
    EXPECT_EQ(sink.reports[0].className, "IOException");
    // The message has to name the file, so that the user can tell which export failed.
    EXPECT_NE(sink.reports[0].message.find("Sessions.mq3"), std::string::npos) << sink.reports[0].message;
}

TEST_F(SessionExportTest, AValueWithoutATextFormWritesNoFile) {
    // Changes the record in the live table, giving Alpha an array, a value that has no text form.
    Globals::sessions->Value(fw::Variant("1002")).AsObject<fw::Dictionary>()->Set(
        fw::Variant("Odd"), fw::Variant(std::make_shared<fw::PropertyListArray>()));
    list->setSelected(alpha, true);
    dialogs.AnswerSave(file.string());
    EXPECT_FALSE(SessionExport::ExportSelection(*list));
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_EQ(sink.reports.size(), 1u);
    // The single report carries the location of the conversion and not of the export, so the
    // failure must not be reported a second time further up.
    EXPECT_EQ(sink.reports[0].location, "Globals.dictToCFDict");
}

TEST_F(SessionExportTest, AStaleRowIsReportedAndWritesNoFile) {
    list->setSelected(alpha, true);
    // The row was selected first and still refers to key 1002, whose record is now gone from the
    // table.
    Globals::sessions->Remove(fw::Variant("1002"));
    dialogs.AnswerSave(file.string());
    EXPECT_FALSE(SessionExport::ExportSelection(*list));
    EXPECT_FALSE(std::filesystem::exists(file));
    ASSERT_EQ(sink.reports.size(), 1u);
    // Here the report comes from the export itself, unlike the failed conversion in the test
    // before.
    EXPECT_EQ(sink.reports[0].location, "ShortcutListWindow.export");
}

}  // namespace
