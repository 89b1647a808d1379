// The Terminal's settings sets and its preferences file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include "common/Folders.h"
#include "common/Testing.h"
#include "platform/scripting/TerminalSettings.h"

namespace {

using terminal::SettingsStore;

std::vector<std::string> Names(const SettingsStore& store) {
    std::vector<std::string> names;
    for (const auto& set : store.Sets()) names.push_back(set.name);
    return names;
}

void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A path inside `folder`.
QString In(const testing_support::TempFolder& folder, const char* name) {
    return QString::fromStdString((folder / name).string());
}

const std::vector<std::string> kBuiltIn = {"Basic", "Pro", "Homebrew", "Ocean"};

TEST(TerminalSettings, MissingFileIsWrittenWithTheBuiltInSetsAndReadBack) {
    testing_support::TempFolder folder;
    const QString path = In(folder, "marquell-terminal/preferences.json");
    testing_support::RecordingErrorSink sink;
    SettingsStore store;
    store.Load(path);
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_EQ(Names(store), kBuiltIn);
    EXPECT_EQ(store.Default().name, "Basic");

    SettingsStore again;
    again.Load(path);
    EXPECT_EQ(Names(again), kBuiltIn);
    ASSERT_NE(again.FindByName("Ocean"), nullptr);
    EXPECT_EQ(again.FindByName("Ocean")->background, store.FindByName("Ocean")->background);
    for (const auto& set : again.Sets()) {
        EXPECT_FALSE(set.fontSize.has_value()) << set.name << " shows the desktop's size, written or read back";
    }
    EXPECT_TRUE(sink.notices.empty());
}

TEST(TerminalSettings, PreferencesAreWrittenForTheUserAloneWhateverTheUmask) {
    testing_support::TempFolder folder;
    const QString path = In(folder, "config/marquell-terminal/preferences.json");
    const mode_t old = ::umask(0);
    SettingsStore store;
    store.Load(path);
    ::umask(old);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(In(folder, "config")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u) << "a configuration folder made for the file is private too";
}

TEST(TerminalSettings, OwnSetsAndDefaultAreHonoured) {
    testing_support::TempFolder folder;
    const QString path = In(folder, "preferences.json");
    Write(path, R"({"defaultSettings":"Night","settingsSets":[
        {"id":"7","name":"Day","fontSize":11,"foreground":"#000000","background":"#ffffff","cursor":"#808080","selection":"#aaccff"},
        {"id":"9","name":"Night","fontSize":15.5,"foreground":"#eeeeee","background":"#101010","cursor":"#ffffff","selection":"#333366","fontFamily":" Nimbus Mono PS "},
        {"id":"12","name":"Noon","foreground":"#000000","background":"#ffffee","cursor":"#808080","selection":"#aaccff"}]})");
    SettingsStore store;
    store.Load(path);
    EXPECT_EQ(Names(store), (std::vector<std::string>{"Day", "Night", "Noon"}));
    EXPECT_EQ(store.Default().id, "9");
    ASSERT_TRUE(store.Default().fontSize.has_value());
    EXPECT_DOUBLE_EQ(*store.Default().fontSize, 15.5);
    EXPECT_EQ(store.Default().fontFamily, "Nimbus Mono PS");
    EXPECT_EQ(store.FindById("7")->fontFamily, "") << "a set that names no family shows the desktop's fixed font";
    ASSERT_NE(store.FindById("7"), nullptr);
    EXPECT_EQ(store.FindById("7")->name, "Day");
    EXPECT_EQ(store.FindByName("NIGHT"), store.FindByName("Night")) << "names match regardless of case";
    EXPECT_EQ(store.FindByName("Dusk"), nullptr);
    ASSERT_NE(store.FindById("12"), nullptr);
    EXPECT_FALSE(store.FindById("12")->fontSize.has_value()) << "a set that names no size shows the desktop's";
}

struct DamagedCase {
    const char* name;
    const char* file;
};

class DamagedPreferences : public ::testing::TestWithParam<DamagedCase> {};

TEST_P(DamagedPreferences, FallBackToTheBuiltInSetsWithANotice) {
    testing_support::TempFolder folder;
    const QString path = In(folder, "preferences.json");
    Write(path, GetParam().file);
    testing_support::RecordingErrorSink sink;
    SettingsStore store;
    store.Load(path);
    EXPECT_EQ(Names(store), kBuiltIn);
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_NE(sink.notices[0].find("damaged"), std::string::npos) << sink.notices[0];
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(GetParam().file)) << "the damaged file is left for the user";
}

#define MQ_SET(id, name, size, fg) \
    "{\"id\":\"" id "\",\"name\":\"" name "\",\"fontSize\":" size ",\"foreground\":\"" fg \
    "\",\"background\":\"#fff\",\"cursor\":\"#888\",\"selection\":\"#ccc\"}"

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedPreferences,
    ::testing::Values(DamagedCase{"NotJson", "{ not json"}, DamagedCase{"NotAnObject", "[]"},
                      DamagedCase{"NoSets", R"({"settingsSets":[]})"},
                      DamagedCase{"IdNotANumber", "{\"settingsSets\":[" MQ_SET("x1", "A", "12", "#000") "]}"},
                      DamagedCase{"EmptyName", "{\"settingsSets\":[" MQ_SET("1", "", "12", "#000") "]}"},
                      DamagedCase{"FontSizeOutOfRange", "{\"settingsSets\":[" MQ_SET("1", "A", "1000", "#000") "]}"},
                      DamagedCase{"FontSizeNotANumber",
                                  "{\"settingsSets\":[" MQ_SET("1", "A", "\"12\"", "#000") "]}"},
                      DamagedCase{"NotAColour", "{\"settingsSets\":[" MQ_SET("1", "A", "12", "mauve-ish") "]}"},
                      DamagedCase{"IdTwice", "{\"settingsSets\":[" MQ_SET("1", "A", "12", "#000") "," MQ_SET(
                                                 "1", "B", "12", "#000") "]}"},
                      DamagedCase{"DefaultNamesNoSet",
                                  "{\"defaultSettings\":\"Z\",\"settingsSets\":[" MQ_SET("1", "A", "12", "#000") "]}"}),
    [](const ::testing::TestParamInfo<DamagedCase>& info) { return std::string(info.param.name); });

#undef MQ_SET

}  // namespace
