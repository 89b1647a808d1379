#pragma once
// What the harnesses share: an error sink that keeps notices quiet and treats
// a failure report as a finding, a scratch folder for harnesses that read
// files, and the layout of the Terminal protocol inputs.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/core/Errors.h"

namespace fuzz {

// Stops the run at once: a broken invariant is a finding.
inline void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "fuzz: invariant broken: %s\n", what);
    std::abort();
}

// Notices (a damaged file, a refused input) are expected; a failure that
// reaches the sink means a reader let an unexpected exception out.
class Sink final : public fw::ErrorSink {
public:
    void Report(const fw::ErrorReport& report) override {
        std::fprintf(stderr, "fuzz: failure reported at %s: %s: %s\n", report.location.c_str(),
                     report.className.c_str(), report.message.c_str());
        std::abort();
    }
    void Notice(std::string_view) override { ++notices; }

    std::size_t notices = 0;
};

// The sink, installed at the first call.
inline Sink& InstallSink() {
    static Sink* sink = [] {
        auto* s = new Sink;
        fw::SetErrorSink(s);
        return s;
    }();
    return *sink;
}

// A private folder for this process, removed when it ends normally.
inline const std::filesystem::path& ScratchFolder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "marquell-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::abort();
        }
        static std::string removeAtExit;
        removeAtExit = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removeAtExit, ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Require(static_cast<bool>(out), "the scratch file is written");
}

// The Terminal protocol inputs: the first byte says where the rest is cut in
// two (its value modulo the rest's length plus one); the rest is a byte
// stream of frames, each a 4-byte big-endian length and a JSON payload, as
// they arrive on the socket in two reads.
struct SplitStream {
    std::string_view first;
    std::string_view second;
    std::string_view whole;
};

inline SplitStream Split(const std::uint8_t* data, std::size_t size) {
    if (data == nullptr || size == 0) return {};
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t cut = static_cast<std::size_t>(data[0]) % (rest.size() + 1);
    return {rest.substr(0, cut), rest.substr(cut), rest};
}

}  // namespace fuzz
