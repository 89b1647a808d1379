#pragma once
// The Terminal protocol harnesses' common part: a byte stream cut into frames
// by fw::TerminalFrameReader (in two reads and in one, which must agree) and
// each payload given to a decoder, whose accepted messages must encode and
// decode again to the same text.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "platform/scripting/TerminalScripting.h"

namespace fuzz {

struct Framed {
    std::vector<std::string> payloads;
    bool tooLarge = false;
    std::size_t buffered = 0;  // what a refusing reader still holds is never read

    bool operator==(const Framed& other) const {
        return payloads == other.payloads && tooLarge == other.tooLarge && (tooLarge || buffered == other.buffered);
    }
};

inline void Drain(fw::TerminalFrameReader& reader, Framed& out) {
    std::string payload;
    for (;;) {
        const auto status = reader.Next(payload);
        if (status == fw::TerminalFrameReader::Status::Frame) {
            out.payloads.push_back(payload);
            continue;
        }
        out.tooLarge = status == fw::TerminalFrameReader::Status::TooLarge;
        break;
    }
}

inline Framed Frames(std::size_t limit, std::string_view first, std::string_view second) {
    fw::TerminalFrameReader reader(limit);
    Framed out;
    reader.Append(first.data(), first.size());
    Drain(reader, out);
    reader.Append(second.data(), second.size());
    Drain(reader, out);
    out.buffered = reader.Buffered();
    return out;
}

// The frames of the stream; checks the reader against the wire format.
inline std::vector<std::string> CheckFrames(std::size_t limit, const SplitStream& input) {
    const Framed inTwo = Frames(limit, input.first, input.second);
    const Framed inOne = Frames(limit, input.whole, {});
    Require(inTwo == inOne, "frames do not depend on how the bytes arrive");
    std::string again;
    for (const auto& payload : inOne.payloads) {
        Require(payload.size() <= limit, "no frame over the limit");
        again += fw::EncodeTerminalFrame(payload);
    }
    if (!inOne.tooLarge) {
        Require(again.size() + inOne.buffered == input.whole.size(), "every byte is a frame's or still buffered");
        Require(input.whole.substr(0, again.size()) == again, "the frames encode back to the bytes read");
    }
    return inOne.payloads;
}

// A decoder's refusal: an fw::UnsupportedFormatException whose message is
// plain, short and quotes nothing of the message (texts may be passwords).
inline void CheckRefusal(const fw::UnsupportedFormatException& error) {
    const std::string& message = error.Message();
    Require(message.size() < 200, "a refusal's message is short");
    for (char c : message) Require(c >= 0x20 && c < 0x7f, "a refusal's message is plain text");
}

// Decodes `payload`; an accepted message must encode to a text that decodes
// to the same message.
template <class Decode, class Encode, class Inspect>
void CheckPayload(std::string_view payload, Decode decode, Encode encode, Inspect inspect) {
    try {
        const auto message = decode(payload);
        inspect(message);
        const std::string encoded = encode(message);
        const auto again = decode(encoded);
        Require(encode(again) == encoded, "an accepted message encodes and decodes to itself");
    } catch (const fw::UnsupportedFormatException& error) {
        CheckRefusal(error);
    }
}

}  // namespace fuzz
