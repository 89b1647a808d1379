// The manual-page browser's reading of man's output (windows/ManWin.h): the
// input is what man writes for a page. The first byte says how many times
// (its value modulo 64, plus 1) the rest is written one after another, so that small
// inputs make pages longer than the pipes between man, col and the browser
// hold. A "man" of the harness's own, first on the PATH, writes the page's
// file as its output; the browser runs it and the system's col as it runs
// them for any page. Showing the page must take no notice (no time running
// out), must leave the view at its top and must show exactly what col makes
// of the output on its own. A failure report, a crash, a hang (libFuzzer's
// -timeout) or a sanitizer report is a finding.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "FuzzWidgets.h"
#include "windows/ManWin.h"

namespace {

using fuzz::Require;

// The browser of a folder holding the one page "page", its file written
// afresh for each input, with the harness's "man" first on the PATH.
struct Browser {
    std::filesystem::path folder = fuzz::ScratchFolder() / "man1";
    std::filesystem::path page = folder / "page.1";
    std::shared_ptr<manwin> window;

    Browser() {
        const std::filesystem::path bin = fuzz::ScratchFolder() / "bin";
        std::filesystem::create_directories(bin);
        std::filesystem::create_directories(folder);
        // man -l FILE: the file itself is the formatted page.
        fuzz::WriteFile(bin / "man", "#!/bin/sh\nexec cat \"$2\"\n");
        std::filesystem::permissions(bin / "man", std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        ::setenv("PATH", (bin.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin")).c_str(), 1);
        fuzz::WriteFile(page, "");
        window = manwin::OpenNew(folder);
        Require(window->PageFile("page") != nullptr, "the page is listed");
    }
};

// What col makes of `file` on its own, run without QProcess (so that the
// browser's way of running it is not its own check): its output read to the
// end, its exit awaited.
QByteArray ColOf(const std::filesystem::path& file) {
    const int input = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    Require(input >= 0, "the page is read back");
    int out[2];
    Require(::pipe2(out, O_CLOEXEC) == 0, "a pipe for col");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    char col[] = "col";
    char b[] = "-b";
    char x[] = "-x";
    char* argv[] = {col, b, x, nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, "col", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input);
    ::close(out[1]);
    Require(spawned == 0, "col starts");
    QByteArray output;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        Require(n >= 0, "col's output is read");
        if (n == 0) break;
        output.append(buffer, static_cast<qsizetype>(n));
    }
    ::close(out[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    Require(WIFEXITED(status), "col ends of itself");
    return output;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Sink& sink = fuzz::InstallSink();
    fuzz::EnsureApplication();
    static Browser browser;

    std::string output;
    if (data != nullptr && size > 0) {
        const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
        for (int i = 0; i <= data[0] % 64; ++i) output += rest;
    }
    fuzz::WriteFile(browser.page, output);
    const QByteArray expected = ColOf(browser.page);

    const std::size_t notices = sink.notices;
    browser.window->view()->setText(manwin::kInitialText);
    browser.window->showmodule("page");
    Require(sink.notices == notices, "the page shows without a notice");
    Require(browser.window->view()->ScrollPosition() == 0, "the page shows from its top");
    const std::string shown = browser.window->view()->Text();
    browser.window->view()->setText(expected.toStdString());
    const std::string wanted = browser.window->view()->Text();
    if (wanted != shown) {
        std::size_t at = 0;
        while (at < wanted.size() && at < shown.size() && wanted[at] == shown[at]) ++at;
        std::fprintf(stderr, "fuzz: the view shows %zu bytes, col makes %zu (shown as %zu), first difference at %zu\n",
                     shown.size(), static_cast<std::size_t>(expected.size()), wanted.size(), at);
    }
    Require(wanted == shown, "the view shows what col makes of man's output");
    return 0;
}
