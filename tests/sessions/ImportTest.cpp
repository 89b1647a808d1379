#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "PrefsTesting.h"
#include "common/Testing.h"
#include "sessions/Globals.h"
#include "sessions/Import.h"

namespace {

namespace fs = std::filesystem;
using fw::Dictionary;
using fw::DictionaryRef;
using fw::Variant;
using sessions_testing::FreshPreferences;

// A record as "Key=value" lines in its own order, for comparing.
std::vector<std::string> Entries(const DictionaryRef& record) {
    std::vector<std::string> entries;
    for (const auto& entry : *record) entries.push_back(entry.key.ToString() + "=" + entry.value.ToString());
    return entries;
}

struct BookmarkCase {
    const char* name;
    const char* attributes;
    std::vector<std::string> record;
};

class ImportBookmark : public ::testing::TestWithParam<BookmarkCase> {};

TEST_P(ImportBookmark, BecomesASessionRecord) {
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string((std::string("<bookmark ") + GetParam().attributes + "/>").c_str()));
    testing_support::RecordingErrorSink sink;
    const DictionaryRef record = Globals::ReadOldPrefs::sessionToDict(document.first_child());
    ASSERT_TRUE(record);
    EXPECT_EQ(Entries(record), GetParam().record);
    for (const auto& entry : *record) EXPECT_TRUE(entry.value.IsString());
    EXPECT_TRUE(sink.reports.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ImportBookmark,
    ::testing::Values(
        BookmarkCase{
            "Full",
            R"(type="SSH2" port="2222" custom="top" usepassword="true" server="server1" login="joe" name="db")",
            {"SessionLabel=db", "Login=joe", "Address=server1", "Port=2222", "CustomCommand=top", "AutoPassword=true",
             "Protocol=SSH"}},
        BookmarkCase{"Ssh1", R"(type="SSH1")", {"Protocol=SSH"}},
        BookmarkCase{"LowerCaseSsh2", R"(type="ssh2")", {"Protocol=SSH"}},
        BookmarkCase{"Ftp", R"(type="ftp")", {"Protocol=FTP"}},
        BookmarkCase{"Telnet", R"(type="TELNET")", {"Protocol=Telnet"}},
        BookmarkCase{"Sftp", R"(type="SFTP")", {"Protocol=SFTP"}},
        BookmarkCase{"Custom", R"(type="custom command")", {"Protocol=Custom Command"}},
        BookmarkCase{"Unknown", R"(type="Rlogin" name="old")", {"SessionLabel=old"}},
        BookmarkCase{"NoSsh", R"(type="SSH")", {}}, BookmarkCase{"EmptyName", R"(name="")", {"SessionLabel="}},
        BookmarkCase{"EmptyValues", R"(login="" server="" port="" custom="" type="")", {}},
        BookmarkCase{"PasswordTextKept", R"(usepassword="")", {"AutoPassword="}},
        BookmarkCase{"OtherAttributesIgnored", R"(colour="red" Name="Mixed Case")", {"SessionLabel=Mixed Case"}},
        BookmarkCase{"EntitiesResolvedNothingTrimmed",
                     R"(name=" a &amp; b " server="h&#233;")",
                     {"SessionLabel= a & b ", "Address=h\xC3\xA9"}}),
    [](const ::testing::TestParamInfo<BookmarkCase>& info) { return std::string(info.param.name); });

class ImportFile : public ::testing::Test {
protected:
    void SetUp() override {
        // As after the start-up's load.
        Preferences::initprefs();
        Globals::sessions = std::make_shared<Dictionary>();
        Globals::groups = std::make_shared<Dictionary>();
        Globals::ReloadSessionListHook = [this] { ++reloads; };
    }
    void TearDown() override { Globals::ReloadSessionListHook = nullptr; }

    fs::path Write(std::string_view content) {
        const fs::path path = prefs.Path("Marquell.xml");
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::vector<std::string> Labels() const {
        std::vector<std::string> labels;
        for (const auto& entry : *Globals::sessions) {
            labels.push_back(entry.key.ToString() + ":" +
                             Globals::ReadText(entry.value.AsObject<Dictionary>(), Globals::Keys::SessionLabel));
        }
        return labels;
    }

    FreshPreferences prefs;
    testing_support::RecordingErrorSink sink;
    int reloads = 0;
};

constexpr std::string_view kOldFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Marquell>\n"
    "  <!-- the previous version's bookmarks -->\n"
    "  <folder name=\"Work\" expanded=\"yes\">\n"
    "    <bookmark name=\"a\" type=\"SSH2\"/>\n"
    "    stray text\n"
    "    <bookmark name=\"b\" type=\"Telnet\"><note>ignored</note></bookmark>\n"
    "    <![CDATA[more stray text]]>\n"
    "  </folder>\n"
    "  text between folders\n"
    "  <empty/>\n"
    "  <folder>\n"
    "    <bookmark name=\"a\" type=\"SSH2\"/>\n"
    "  </folder>\n"
    "</Marquell>\n";

TEST_F(ImportFile, ImportsEveryBookmarkInFileOrderUnderFreeKeys) {
    Globals::sessions->Set("1000", Variant(std::make_shared<Dictionary>()));
    Globals::sessions->Set("1001", Variant(std::make_shared<Dictionary>()));
    Globals::LoadOldPrefs(Write(kOldFile));
    EXPECT_EQ(Labels(), (std::vector<std::string>{"1000:", "1001:", "1002:a", "1003:b", "1004:a"}));
    EXPECT_EQ(prefs.KeysOnDisk("Sessions"), (std::vector<std::string>{"1000", "1001", "1002", "1003", "1004"}))
        << "the file holds the imported sessions";
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_TRUE(sink.notices.empty());
}

TEST_F(ImportFile, FillsTheGapsInTheKeys) {
    Globals::sessions->Set("1001", Variant(std::make_shared<Dictionary>()));
    Globals::LoadOldPrefs(Write(kOldFile));
    EXPECT_EQ(Labels(), (std::vector<std::string>{"1001:", "1000:a", "1002:b", "1003:a"}));
}

TEST_F(ImportFile, ImportingTwiceAddsEverythingTwice) {
    const fs::path file = Write(kOldFile);
    Globals::LoadOldPrefs(file);
    Globals::LoadOldPrefs(file);
    EXPECT_EQ(Globals::sessions->Count(), 6);
    EXPECT_EQ(reloads, 2);
}

TEST_F(ImportFile, ACancelledChoiceImportsNothingButReloads) {
    Globals::LoadOldPrefs(std::nullopt);
    EXPECT_EQ(Globals::sessions->Count(), 0);
    EXPECT_FALSE(fs::exists(prefs.File())) << "nothing imported, nothing saved";
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(ImportFile, AParseErrorShowsOnlyTheLineNumber) {
    // The first line is skipped: the mismatched end tag on the file's fifth line
    // is the parser's fourth.
    Globals::LoadOldPrefs(Write("<?xml version=\"1.0\"?>\n<Marquell>\n<folder>\n<bookmark name=\"x\">\n</folder>\n"));
    EXPECT_EQ(sink.notices, (std::vector<std::string>{"4"}));
    EXPECT_EQ(Globals::sessions->Count(), 0);
    EXPECT_EQ(reloads, 1);
    EXPECT_TRUE(sink.reports.empty());
}

TEST_F(ImportFile, ARootOnTheFirstLineIsLost) {
    Globals::LoadOldPrefs(Write("<Marquell><folder>\n<bookmark name=\"x\"/>\n</folder>\n</Marquell>\n"));
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_EQ(sink.notices[0], "2");
    EXPECT_EQ(Globals::sessions->Count(), 0);
}

TEST_F(ImportFile, CarriageReturnLineEndsCount) {
    Globals::LoadOldPrefs(Write("<?xml version=\"1.0\"?>\r<Marquell>\r<f>\r<b name=\"mac\"/>\r</f>\r</Marquell>\r"));
    EXPECT_EQ(Labels(), (std::vector<std::string>{"1000:mac"}));
}

TEST_F(ImportFile, EmptyRootsAndFoldersImportNothing) {
    for (const char* content : {"head\n<Marquell/>\n", "head\n<Marquell><folder/><folder></folder></Marquell>\n"}) {
        Globals::LoadOldPrefs(Write(content));
    }
    EXPECT_EQ(Globals::sessions->Count(), 0);
    EXPECT_TRUE(sink.notices.empty());
}

TEST_F(ImportFile, AFileThatCannotBeReadIsReported) {
    Globals::LoadOldPrefs(prefs.Path("no such file.xml"));
    ASSERT_EQ(sink.reports.size(), 1u);
    EXPECT_EQ(sink.reports[0].location, "Globals.ReadOldPrefs.LoadOldBookmarks");
    EXPECT_EQ(Globals::sessions->Count(), 0);
    EXPECT_EQ(reloads, 1);
}

TEST(ImportDialog, PromptAndInitialFolder) {
    EXPECT_EQ(Globals::ReadOldPrefs::Prompt(),
              "Please locate the Preferences file inside the Marquell Folder in your Preferences Folder");
    FreshPreferences prefs;
    testing_support::EnvironmentOverride environment;
    environment.Set("HOME", prefs.Path("home").string());
    const fs::path preferences = prefs.Path("home") / "Library" / "Preferences";
    EXPECT_EQ(Globals::ReadOldPrefs::InitialFolder(), preferences);
    fs::create_directories(preferences / "Marquell");
    EXPECT_EQ(Globals::ReadOldPrefs::InitialFolder(), preferences / "Marquell");
}

}  // namespace
