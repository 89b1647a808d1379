// The scripting protocol: frames, request and reply messages, value display.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "common/RunningTerminal.h"
#include "platform/scripting/TerminalScripting.h"

namespace {

using fw::TerminalFrameReader;
using fw::TerminalProperty;
using fw::TerminalRequest;
using fw::TerminalSpecifier;
using fw::TerminalValue;
using fw::TerminalVerb;

TerminalRequest Request(TerminalVerb verb, TerminalSpecifier target = {}, TerminalProperty property = {},
                        TerminalValue value = {}) {
    TerminalRequest r;
    r.verb = verb;
    r.target = std::move(target);
    r.property = property;
    r.value = std::move(value);
    return r;
}

void ExpectSameRequest(const TerminalRequest& a, const TerminalRequest& b) {
    EXPECT_EQ(a.verb, b.verb);
    EXPECT_EQ(a.target, b.target);
    EXPECT_EQ(a.property, b.property);
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.text, b.text);
    EXPECT_EQ(a.in.has_value(), b.in.has_value());
    if (a.in && b.in) {
        EXPECT_EQ(*a.in, *b.in);
    }
    EXPECT_EQ(a.modifiers, b.modifiers);
    EXPECT_EQ(a.afterSuccess, b.afterSuccess);
    EXPECT_EQ(a.folder, b.folder);
    EXPECT_EQ(a.environment, b.environment);
}

std::vector<TerminalRequest> SampleRequests() {
    const auto frontWindow = TerminalSpecifier::Window(1);
    const auto tab = TerminalSpecifier::Tab(2, TerminalSpecifier::WindowId(345));
    std::vector<TerminalRequest> out = {
        Request(TerminalVerb::Activate),
        Request(TerminalVerb::Close, frontWindow),
        Request(TerminalVerb::Get, TerminalSpecifier::SettingsSets(), TerminalProperty::Id),
        Request(TerminalVerb::Get, TerminalSpecifier::TabsOf(frontWindow), TerminalProperty::Count),
        Request(TerminalVerb::Get, TerminalSpecifier::EveryWindow()),
        Request(TerminalVerb::Get, TerminalSpecifier::SettingsSetNamed("Pro \"x\""), TerminalProperty::Name),
        Request(TerminalVerb::Get, tab, TerminalProperty::Contents),
        Request(TerminalVerb::Set, tab, TerminalProperty::CustomTitle, TerminalValue::Text("t\xc3\xa9\n\"q\"")),
        Request(TerminalVerb::Set, frontWindow, TerminalProperty::Bounds,
                TerminalValue::List({TerminalValue::Integer(100), TerminalValue::Integer(-50),
                                     TerminalValue::Integer(900), TerminalValue::Integer(650)})),
        Request(TerminalVerb::Set, tab, TerminalProperty::CurrentSettings, TerminalValue::SettingsSet("2", "Pro")),
        Request(TerminalVerb::Set, tab, TerminalProperty::Selected, TerminalValue::Boolean(true)),
        Request(TerminalVerb::Set, frontWindow, TerminalProperty::SelectedTab,
                TerminalValue::Tab({2, 345})),
        Request(TerminalVerb::Quit),
    };
    TerminalRequest doScript = Request(TerminalVerb::DoScript);
    doScript.text = "echo 'secret \\ \"'";
    out.push_back(doScript);
    doScript.in = tab;
    out.push_back(doScript);
    TerminalRequest key = Request(TerminalVerb::PressKey);
    key.text = "t";
    key.modifiers = fw::kTerminalCommand | fw::kTerminalShift;
    out.push_back(key);
    // Requests sent without waiting for the one before: every form keeps the
    // mark, the hand-written "do script" ones too.
    for (TerminalRequest marked : {Request(TerminalVerb::Activate, TerminalSpecifier::WindowId(345)),
                                   Request(TerminalVerb::Get, TerminalSpecifier::TabsOf(frontWindow),
                                           TerminalProperty::Count),
                                   key, out[out.size() - 3], out[out.size() - 2]}) {
        marked.afterSuccess = true;
        out.push_back(marked);
    }
    // A new window in the folder and with the environment of the program
    // that asked for it.
    TerminalRequest newWindow = Request(TerminalVerb::DoScript);
    newWindow.folder = "/home/u/a \"b\" \xc3\xa9";
    newWindow.environment = std::vector<std::string>{"LANG=de_DE.UTF-8", "EMPTY=", "PATH=/x:/y", "Q=\"\\\n"};
    out.push_back(newWindow);
    newWindow.afterSuccess = true;
    out.push_back(newWindow);
    newWindow.environment = std::vector<std::string>{};
    newWindow.folder.clear();
    out.push_back(newWindow);
    return out;
}

TEST(TerminalProtocol, RequestsSurviveEncodingAndFraming) {
    TerminalFrameReader reader(fw::kTerminalMaxRequestBytes);
    std::string stream;
    const auto requests = SampleRequests();
    for (const auto& request : requests) stream += fw::EncodeTerminalFrame(fw::EncodeTerminalRequest(request));
    // Fed one byte at a time, the frames still come out whole and in order.
    std::vector<TerminalRequest> decoded;
    std::string payload;
    for (char byte : stream) {
        reader.Append(&byte, 1);
        while (reader.Next(payload) == TerminalFrameReader::Status::Frame) {
            decoded.push_back(fw::DecodeTerminalRequest(payload));
        }
    }
    ASSERT_EQ(decoded.size(), requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectSameRequest(decoded[i], requests[i]);
    }
    EXPECT_EQ(reader.Buffered(), 0u);
}

TEST(TerminalProtocol, RepliesSurviveEncoding) {
    const std::vector<fw::TerminalReply> replies = {
        fw::TerminalReply::Success(),
        fw::TerminalReply::Success(TerminalValue::Tab({1, 345})),
        fw::TerminalReply::Success(TerminalValue::List({TerminalValue::Window(7), TerminalValue::Text("a")})),
        fw::TerminalReply::Failure(fw::kTerminalErrorNoSuchObject, "Can't get window 3."),
    };
    for (const auto& reply : replies) {
        const auto back = fw::DecodeTerminalReply(fw::EncodeTerminalReply(reply));
        EXPECT_EQ(back.ok, reply.ok);
        EXPECT_EQ(back.value, reply.value);
        EXPECT_EQ(back.error, reply.error);
        EXPECT_EQ(back.errorNumber, reply.errorNumber);
    }
}

TEST(TerminalProtocol, FrameOverTheLimitIsRefusedFromItsHeader) {
    TerminalFrameReader reader(10);
    const std::string header = fw::EncodeTerminalFrame(std::string(11, 'x')).substr(0, 4);
    reader.Append(header.data(), header.size());
    std::string payload;
    EXPECT_EQ(reader.Next(payload), TerminalFrameReader::Status::TooLarge);
    EXPECT_EQ(reader.Next(payload), TerminalFrameReader::Status::TooLarge);

    TerminalFrameReader exact(10);
    const std::string frame = fw::EncodeTerminalFrame("0123456789");
    exact.Append(frame.data(), frame.size());
    EXPECT_EQ(exact.Next(payload), TerminalFrameReader::Status::Frame);
    EXPECT_EQ(payload, "0123456789");
}

struct MalformedCase {
    const char* name;
    const char* json;
};

class MalformedRequest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedRequest, IsRejectedWithoutQuotingTexts) {
    try {
        fw::DecodeTerminalRequest(GetParam().json);
        FAIL() << "accepted: " << GetParam().json;
    } catch (const fw::UnsupportedFormatException& e) {
        EXPECT_EQ(std::string(e.Message()).find("hunter2"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedRequest,
    ::testing::Values(
        MalformedCase{"Empty", ""}, MalformedCase{"NotJson", "not json"}, MalformedCase{"NotAnObject", "[1,2]"},
        MalformedCase{"NoVerb", "{}"}, MalformedCase{"UnknownVerb", R"({"verb":"dance"})"},
        MalformedCase{"GetWithoutTarget", R"({"verb":"get"})"},
        MalformedCase{"UnknownProperty",
                      R"({"verb":"get","target":{"kind":"window","number":1},"property":"colour"})"},
        MalformedCase{"FractionalNumber",
                      R"({"verb":"get","target":{"kind":"window","number":1.5},"property":"id"})"},
        MalformedCase{"WindowWithoutNumber", R"({"verb":"get","target":{"kind":"window"},"property":"id"})"},
        MalformedCase{"TabWithoutWindow",
                      R"({"verb":"get","target":{"kind":"tab","number":1},"property":"contents"})"},
        MalformedCase{"TabOfNoWindow",
                      R"({"verb":"get","target":{"kind":"tab","number":1,"of":{"kind":"settings sets"}},"property":"contents"})"},
        MalformedCase{"SetWithoutProperty",
                      R"({"verb":"set","target":{"kind":"window","number":1},"property":"","value":{"type":"none"}})"},
        MalformedCase{"SetWithoutValue", R"({"verb":"set","target":{"kind":"window","number":1},"property":"bounds"})"},
        MalformedCase{"ScriptTextNotText", R"({"verb":"do script","text":7})"},
        MalformedCase{"ScriptInUnknownObject", R"({"verb":"do script","text":"hunter2","in":{"kind":"nope"}})"},
        MalformedCase{"UnknownModifier", R"({"verb":"key press","key":"t","modifiers":["hyper"]})"},
        MalformedCase{"EmptyKey", R"({"verb":"key press","key":"","modifiers":[]})"},
        MalformedCase{"AfterSuccessNotABoolean", R"({"verb":"activate","afterSuccess":1})"},
        MalformedCase{"ScriptAfterSuccessNotABoolean", R"({"verb":"do script","text":"hunter2","afterSuccess":"yes"})"},
        MalformedCase{"FolderNotText", R"({"verb":"do script","text":"hunter2","folder":["/tmp"]})"},
        MalformedCase{"EnvironmentNotAList", R"({"verb":"do script","text":"hunter2","environment":"A=1"})"},
        MalformedCase{"EnvironmentEntryNotText", R"({"verb":"do script","text":"hunter2","environment":["A=1",2]})"}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

// Numbers that are not 64-bit integers are refused before any conversion to
// an integer (which would be undefined for values out of range).
struct NumberCase {
    const char* name;
    const char* number;
};

class NumberOutOfRange : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberOutOfRange, IsRefusedInRequestsAndReplies) {
    const std::string n = GetParam().number;
    for (const std::string& request :
         {R"({"verb":"get","target":{"kind":"window","number":)" + n + R"(},"property":"id"})",
          R"({"verb":"get","target":{"kind":"tab","number":1,"of":{"kind":"window id","number":)" + n +
              R"(}},"property":"contents"})",
          R"({"verb":"set","target":{"kind":"window","number":1},"property":"bounds","value":{"type":"list","items":[)"
          R"({"type":"integer","value":0},{"type":"integer","value":0},{"type":"integer","value":)" +
              n + R"(},{"type":"integer","value":10}]}})"}) {
        SCOPED_TRACE(request);
        EXPECT_THROW(fw::DecodeTerminalRequest(request), fw::UnsupportedFormatException);
    }
    for (const std::string& reply : {R"({"ok":false,"error":"","errorNumber":)" + n + "}",
                                     R"({"ok":true,"value":{"type":"tab","tab":1,"window":)" + n + "}}",
                                     R"({"ok":true,"value":{"type":"integer","value":)" + n + "}}"}) {
        SCOPED_TRACE(reply);
        EXPECT_THROW(fw::DecodeTerminalReply(reply), fw::UnsupportedFormatException);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberOutOfRange,
                         ::testing::Values(NumberCase{"Huge", "1e300"}, NumberCase{"HugeNegative", "-1e300"},
                                           NumberCase{"Int64MaxRoundsUp", "9223372036854775807"},
                                           NumberCase{"TwoToThe63", "9223372036854775808"},
                                           NumberCase{"BelowInt64Min", "-9300000000000000000"},
                                           NumberCase{"Fraction", "0.5"}),
                         [](const ::testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

TEST(TerminalProtocol, LargestNumbersThatFitAreRead) {
    const auto request = fw::DecodeTerminalRequest(
        R"({"verb":"get","target":{"kind":"window id","number":9007199254740992},"property":"id"})");
    EXPECT_EQ(request.target.number, std::int64_t{1} << 53);
    const auto reply = fw::DecodeTerminalReply(R"({"ok":true,"value":{"type":"integer","value":-9223372036854775808}})");
    EXPECT_EQ(reply.value.integer, std::numeric_limits<std::int64_t>::min());
    EXPECT_THROW(fw::DecodeTerminalReply(R"({"ok":false,"error":"x","errorNumber":4294967296})"),
                 fw::UnsupportedFormatException)
        << "an error number out of int's range is refused, not wrapped";
}

// Recorded inputs: the first byte says where the input is cut in two; then
// frames (4-byte big-endian length, JSON payload), or a bare payload when the
// bytes make no frame. Each payload must be refused with an error, whichever
// way the bytes arrive.
std::vector<std::string> RecordedPayloads(const char* file) {
    std::ifstream in(std::string(MARQUELL_SOURCE_DIR "/tests/terminal/data/") + file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> payloads;
    if (bytes.empty()) return payloads;
    const std::size_t cut = std::min<std::size_t>(static_cast<unsigned char>(bytes[0]), bytes.size() - 1);
    TerminalFrameReader reader(fw::kTerminalMaxReplyBytes);
    std::string payload;
    for (const std::string& part : {bytes.substr(1, cut), bytes.substr(1 + cut)}) {
        reader.Append(part.data(), part.size());
        while (reader.Next(payload) == TerminalFrameReader::Status::Frame) payloads.push_back(payload);
    }
    if (payloads.empty()) payloads.push_back(bytes.substr(1));
    return payloads;
}

TEST(TerminalProtocol, RecordedOutOfRangeNumbersAreRefused) {
    const auto requests = RecordedPayloads("terminal-request-float-cast-overflow.bin");
    ASSERT_FALSE(requests.empty());
    for (const auto& payload : requests) EXPECT_THROW(fw::DecodeTerminalRequest(payload), fw::UnsupportedFormatException);
    const auto replies = RecordedPayloads("terminal-reply-float-cast-overflow.bin");
    ASSERT_FALSE(replies.empty());
    for (const auto& payload : replies) EXPECT_THROW(fw::DecodeTerminalReply(payload), fw::UnsupportedFormatException);
}

TEST(TerminalProtocol, DeeplyNestedValuesAreRejected) {
    std::string value = R"({"type":"none"})";
    for (int i = 0; i < 40; ++i) value = R"({"type":"list","items":[)" + value + "]}";
    const std::string json =
        R"({"verb":"set","target":{"kind":"window","number":1},"property":"bounds","value":)" + value + "}";
    EXPECT_THROW(fw::DecodeTerminalRequest(json), fw::UnsupportedFormatException);
}

TEST(TerminalProtocol, ValuesShowAsScriptResults) {
    EXPECT_EQ(TerminalValue::Tab({1, 345}).DisplayText(), "tab 1 of window id 345");
    EXPECT_EQ(TerminalValue::Text("a \"b\" \\ c\nd").DisplayText(), "\"a \\\"b\\\" \\\\ c\nd\"");
    EXPECT_EQ(TerminalValue::Window(12).DisplayText(), "window id 12");
    EXPECT_EQ(TerminalValue::List({TerminalValue::Integer(1), TerminalValue::Text("x")}).DisplayText(), "{1, \"x\"}");
    EXPECT_EQ(TerminalValue::None().DisplayText(), "missing value");
    EXPECT_EQ(TerminalValue::SettingsSet("2", "Pro").DisplayText(), "settings set \"Pro\"");

    const auto list = TerminalValue::List({TerminalValue::Text("7"), TerminalValue::Text("Basic"),
                                           TerminalValue::Integer(9), TerminalValue::Tab({2, 5})});
    EXPECT_EQ(list.AsTextList(), (std::vector<std::string>{"7", "Basic", "9", "tab 2 of window id 5"}));
    EXPECT_EQ(TerminalValue::Text("one").AsTextList(), std::vector<std::string>{"one"});
}

TEST(TerminalProtocol, SpecifiersDescribeThemselvesInScriptForm) {
    const auto window = TerminalSpecifier::WindowId(345);
    EXPECT_EQ(TerminalSpecifier::Tab(1, window).Describe(), "tab 1 of window id 345");
    EXPECT_EQ(TerminalSpecifier::TabsOf(TerminalSpecifier::Window(1)).Describe(), "tabs of window 1");
    EXPECT_EQ(TerminalSpecifier::SettingsSetNamed("Pro").Describe(), "settings set \"Pro\"");
    EXPECT_EQ((fw::TerminalTabRef{3, 345}.Specifier()), TerminalSpecifier::Tab(3, window));
}

TEST(TerminalProtocol, PropertyNamesAreTheScriptNames) {
    for (auto property : {TerminalProperty::Bounds, TerminalProperty::Contents, TerminalProperty::Count,
                          TerminalProperty::CurrentSettings, TerminalProperty::CustomTitle, TerminalProperty::Id,
                          TerminalProperty::Name, TerminalProperty::Tabs, TerminalProperty::Windows}) {
        EXPECT_EQ(fw::TerminalPropertyFromName(fw::TerminalPropertyName(property)), property);
    }
    EXPECT_EQ(fw::TerminalPropertyName(TerminalProperty::CustomTitle), "custom title");
    EXPECT_EQ(fw::TerminalPropertyFromName("colour"), std::nullopt);
}

TEST(TerminalProtocol, SocketPathFollowsTheRuntimeFolderOrElseTheUsersCache) {
    testing_support::EnvironmentOverride environment;
    environment.Set("XDG_RUNTIME_DIR", "/run/user/4242");
    environment.Set("XDG_CACHE_HOME", "/home/joe/.cache-elsewhere");
    environment.Set("HOME", "/home/joe");
    EXPECT_EQ(fw::TerminalSocketPath(), "/run/user/4242/marquell-terminal.sock");
    for (const char* unusable : {"", "relative/runtime"}) {
        setenv("XDG_RUNTIME_DIR", unusable, 1);
        EXPECT_EQ(fw::TerminalSocketPath(), "/home/joe/.cache-elsewhere/marquell-terminal/marquell-terminal.sock");
    }
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(fw::TerminalSocketPath(), "/home/joe/.cache-elsewhere/marquell-terminal/marquell-terminal.sock");
    unsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(fw::TerminalSocketPath(), "/home/joe/.cache/marquell-terminal/marquell-terminal.sock")
        << "never a folder under /tmp that another user could make first";
}

// The "do script" text is written and read without Qt's JSON classes; it
// must read back as any JSON reader would read it.
TEST(TerminalProtocol, ScriptTextsSurviveTheHandWrittenEncoding) {
    const std::vector<std::string> texts = {
        "",
        "plain",
        "quote \" backslash \\ slash /",
        std::string("controls \x01\x08\t\n\r\x1f end"),
        "t\xc3\xa9l\xc3\xa9phone \xe2\x82\xac \xf0\x9f\x94\x91",
        std::string("nul \0 inside", 12),
    };
    for (const auto& text : texts) {
        for (int form = 0; form < 4; ++form) {
            TerminalRequest request = Request(TerminalVerb::DoScript);
            request.text = text;
            if (form % 2 == 1) request.in = TerminalSpecifier::Tab(2, TerminalSpecifier::WindowId(345));
            request.afterSuccess = form >= 2;
            const std::string frame = fw::EncodeTerminalRequestFrame(request);
            EXPECT_EQ(frame, fw::EncodeTerminalFrame(fw::EncodeTerminalRequest(request)));
            EXPECT_EQ(frame.size(), frame.capacity()) << "the frame is one block of its own size";
            const std::string payload = frame.substr(4);
            // Qt's reader agrees with ours.
            const QJsonDocument qt = QJsonDocument::fromJson(QByteArray::fromStdString(payload));
            ASSERT_TRUE(qt.isObject()) << payload;
            EXPECT_EQ(qt.object().value("text").toString().toStdString(), text);
            ExpectSameRequest(fw::DecodeTerminalRequest(payload), request);
        }
    }
    // Bytes that are not UTF-8 travel as U+FFFD, as a QString would carry them.
    TerminalRequest invalid = Request(TerminalVerb::DoScript);
    invalid.text = "a\xff" "b\xc3";
    EXPECT_EQ(fw::DecodeTerminalRequest(fw::EncodeTerminalRequest(invalid)).text, "a\xef\xbf\xbd" "b\xef\xbf\xbd");
}

struct ScriptTextCase {
    const char* name;
    const char* json;
    const char* text;  // nullptr: refused
};

class ScriptTextFromOtherWriters : public ::testing::TestWithParam<ScriptTextCase> {};

TEST_P(ScriptTextFromOtherWriters, IsReadAsJson) {
    if (GetParam().text == nullptr) {
        EXPECT_THROW(fw::DecodeTerminalRequest(GetParam().json), fw::UnsupportedFormatException);
        return;
    }
    const auto request = fw::DecodeTerminalRequest(GetParam().json);
    EXPECT_EQ(request.verb, TerminalVerb::DoScript);
    EXPECT_EQ(request.text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptTextFromOtherWriters,
    ::testing::Values(
        ScriptTextCase{"Spaced", R"( { "verb" : "do script" , "text" : "ls -l" } )", "ls -l"},
        ScriptTextCase{"Escapes", R"({"text":"a\"b\\c\/d\b\f\n\r\t\u00e9\ud83d\udd11","verb":"do script"})",
                       "a\"b\\c/d\b\f\n\r\t\xc3\xa9\xf0\x9f\x94\x91"},
        ScriptTextCase{"LoneSurrogate", R"({"text":"x\ud800y","verb":"do script"})", "x\xef\xbf\xbdy"},
        ScriptTextCase{"NestedTextIsNotTheText",
                       R"({"in":{"kind":"tab","number":1,"of":{"kind":"window","number":1,"text":"no"}},"text":"yes","verb":"do script"})",
                       "yes"},
        ScriptTextCase{"TextGivenTwice", R"({"verb":"do script","text":"a","text":"b"})", nullptr},
        ScriptTextCase{"RawControlCharacter", "{\"verb\":\"do script\",\"text\":\"a\x01\"}", nullptr},
        ScriptTextCase{"BadEscape", R"({"verb":"do script","text":"\q"})", nullptr},
        ScriptTextCase{"ShortUnicodeEscape", R"({"verb":"do script","text":"\u12"})", nullptr},
        ScriptTextCase{"Unterminated", R"({"verb":"do script","text":"hunter2)", nullptr},
        ScriptTextCase{"NotUtf8", "{\"verb\":\"do script\",\"text\":\"\xff\"}", nullptr},
        ScriptTextCase{"TrailingGarbage", R"({"verb":"do script","text":"a"} x)", nullptr}),
    [](const ::testing::TestParamInfo<ScriptTextCase>& info) { return std::string(info.param.name); });

TEST(SecretBuffer, AppendsAndGivesUpBytesInOrder) {
    fw::SecretBuffer buffer;
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        const std::string piece(static_cast<std::size_t>(i % 7 + 1), static_cast<char>('a' + i % 26));
        buffer.Append(piece);
        expected += piece;
        if (i % 5 == 4) {
            buffer.Consume(3);
            expected.erase(0, 3);
        }
        ASSERT_EQ(buffer.View(), expected);
    }
    buffer.Consume(expected.size() + 10);
    EXPECT_TRUE(buffer.Empty());
    buffer.Append("x", 1);
    buffer.Clear();
    EXPECT_EQ(buffer.Size(), 0u);
}

}  // namespace
