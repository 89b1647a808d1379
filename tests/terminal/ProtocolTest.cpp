// The scripting protocol: frames, request and reply messages, value display.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <unistd.h>

#include "platform/TerminalScripting.h"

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
        MalformedCase{"EmptyKey", R"({"verb":"key press","key":"","modifiers":[]})"}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) { return std::string(info.param.name); });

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

TEST(TerminalProtocol, SocketPathFollowsTheRuntimeFolder) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string keep = saved != nullptr ? saved : "";
    setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
    EXPECT_EQ(fw::TerminalSocketPath(), "/run/user/4242/marquell-terminal.sock");
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(fw::TerminalSocketPath(),
              "/tmp/marquell-terminal-" + std::to_string(getuid()) + "/marquell-terminal.sock");
    if (saved != nullptr) setenv("XDG_RUNTIME_DIR", keep.c_str(), 1);
}

}  // namespace
