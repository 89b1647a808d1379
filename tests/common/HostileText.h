#pragma once
// Texts a user's file may hold where the application shows a label or a
// message (markup, a very long text, control characters, bidirectional
// overrides, menu mnemonics, bytes that are no UTF-8), and a watch that tells
// whether a file was opened: a label `<img src="file">` read as markup makes
// Qt open the file to draw the image. HostileTextTest is the fixture of tests
// that show them.

#include <sys/inotify.h>
#include <unistd.h>

#include <QImage>
#include <QString>

#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/Folders.h"
#include "common/FrameworkTesting.h"
#include "common/Screenshots.h"

namespace testing_support {

struct HostileText {
    const char* name;
    std::string text;
};

// The texts; `image` is the file the markup ones point at.
inline std::vector<HostileText> HostileTexts(const std::filesystem::path& image) {
    std::string letters;
    for (int i = 0; i < 10000; ++i) letters += static_cast<char>('A' + i % 26);
    std::string controls = "ctl";
    for (int c = 1; c < 0x20; ++c) controls += static_cast<char>(c);
    controls += '\x7f';
    controls += std::string("nul\0end", 7);
    return {
        {"an image in markup", "<img src=\"" + image.string() + "\">"},
        {"styled markup", "<b>bold</b> <a href=\"file:///etc/passwd\">link</a> &amp; <table><tr><td>x"},
        {"10,000 characters", letters},
        {"control characters", controls},
        {"right-to-left overrides", "\u202Egnp.exe\u202C \u2067isolate\u2069 \u200Fmark"},
        {"mnemonics and title placeholders", "R&D && [*] [*][*] &"},
        {"bytes that are no UTF-8", "bad \xff\xfe\xc0\x80 end"},
    };
}

// Writes a small picture to `file` (the target of the markup texts).
inline void WritePicture(const std::filesystem::path& file) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.save(QString::fromStdString(file.string()), "PNG");
}

// Watches one file for being opened or read, from construction on.
class FileOpenWatch {
public:
    explicit FileOpenWatch(const std::filesystem::path& file)
        : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)),
          watch_(fd_ >= 0 ? ::inotify_add_watch(fd_, file.c_str(), IN_OPEN | IN_ACCESS) : -1) {}
    ~FileOpenWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    FileOpenWatch(const FileOpenWatch&) = delete;
    FileOpenWatch& operator=(const FileOpenWatch&) = delete;

    // Whether the watch is in place.
    bool Watching() const { return watch_ >= 0; }
    // Whether the file was opened or read since the last call.
    bool Opened() {
        bool seen = false;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) return seen;
            seen = true;
        }
    }

private:
    int fd_;
    int watch_;
};

// A framework test with the picture the markup texts name (`image`, in a
// temporary folder of its own) and the folder its screenshots go to (`shots`).
class HostileTextTest : public FrameworkTest {
protected:
    explicit HostileTextTest(std::string_view folderLabel) : temp_(folderLabel) {}
    void SetUp() override {
        image = std::filesystem::path(temp_.Path()) / "picture.png";
        WritePicture(image);
        shots = ScreenshotsFolder();
    }

    std::filesystem::path image, shots;

private:
    TempFolder temp_;
};

}  // namespace testing_support
