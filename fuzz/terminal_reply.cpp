// The client's side of the Terminal's socket: reply frames cut from the bytes
// the Terminal sends (fw::TerminalFrameReader with the reply limit) and each
// payload decoded as a reply (fw::DecodeTerminalReply), as fw::TerminalClient
// does. The bytes after the first are also decoded as one payload, so the
// decoder is reached without a frame header. Input layout:
// fuzz/FuzzSupport.h (Split). Anything other than a frame, a refusal with
// fw::UnsupportedFormatException, or a reply that encodes and decodes to
// itself is a finding.

#include <cstddef>
#include <cstdint>
#include <string>

#include "TerminalFrames.h"
#include "platform/scripting/TerminalScripting.h"

namespace {

void Inspect(const fw::TerminalReply& reply) {
    (void)reply.value.DisplayText();
    (void)reply.value.AsText();
    (void)reply.value.AsTextList();
    if (reply.value.kind == fw::TerminalValue::Kind::Tab) (void)reply.value.tab.Specifier().Describe();
}

void Check(std::string_view payload) {
    fuzz::CheckPayload(
        payload, [](std::string_view json) { return fw::DecodeTerminalReply(json); },
        [](const fw::TerminalReply& reply) { return fw::EncodeTerminalReply(reply); }, Inspect);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InstallSink();
    const fuzz::SplitStream input = fuzz::Split(data, size);
    for (const std::string& payload : fuzz::CheckFrames(fw::kTerminalMaxReplyBytes, input)) Check(payload);
    Check(input.whole);
    return 0;
}
