#pragma once
// The framework's Clipboard, over QClipboard.
//
// Text, and raw data of the framework's own types (stored as the MIME type
// "application/x-marquell-" followed by the type name). Setting text or raw
// data replaces what the clipboard held before; AddRawData keeps what is
// there and adds one type beside it.
//
// Main thread only.

#include <string>
#include <string_view>

namespace fw {

class Clipboard {
public:
    Clipboard() = delete;

    static bool TextAvailable();
    static std::string Text();
    static void setText(std::string_view text);

    static bool RawDataAvailable(std::string_view type);
    static std::string RawData(std::string_view type);
    // Replaces the clipboard with this one type of data.
    static void setRawData(std::string_view type, std::string_view data);
    // Adds (or replaces) one type beside what is there.
    static void AddRawData(std::string_view type, std::string_view data);

    static void Clear();
};

}  // namespace fw
