// The Terminal's side of its socket: request frames cut from the bytes of a
// connection (fw::TerminalFrameReader with the request limit) and each
// payload decoded as a request (fw::DecodeTerminalRequest), as the script
// server does before it acts on one. The bytes after the first are also
// decoded as one payload, so the decoder is reached without a frame header.
// Input layout: fuzz/FuzzSupport.h (Split). Anything other than a frame, a
// refusal with fw::UnsupportedFormatException, or a request that encodes and
// decodes to itself is a finding.

#include <cstddef>
#include <cstdint>
#include <string>

#include "TerminalFrames.h"
#include "platform/scripting/TerminalScripting.h"

namespace {

void Inspect(const fw::TerminalRequest& request) {
    (void)request.target.Describe();
    if (request.in) (void)request.in->Describe();
    (void)request.value.DisplayText();
    (void)request.value.AsTextList();
}

void Check(std::string_view payload) {
    fuzz::CheckPayload(
        payload, [](std::string_view json) { return fw::DecodeTerminalRequest(json); },
        [](const fw::TerminalRequest& request) { return fw::EncodeTerminalRequest(request); }, Inspect);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InstallSink();
    const fuzz::SplitStream input = fuzz::Split(data, size);
    for (const std::string& payload : fuzz::CheckFrames(fw::kTerminalMaxRequestBytes, input)) Check(payload);
    Check(input.whole);
    return 0;
}
