// The forwarding list's Data text (windows/ForwardingListBox.h), which comes
// from a stored session record: the input is set as Data on a fresh list.
// Reading Data back must give every character of the input but TABs and line
// ends, in order, as lines of at least five cells joined by CR; that text set
// on another list must read back unchanged, and setting the input again on
// the first list (the grid skips a value it has loaded) must add nothing. A
// crash, a failure report, a sanitizer report or a broken invariant is a
// finding.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "FuzzWidgets.h"
#include "platform/core/Scheduler.h"
#include "platform/widgets/Window.h"
#include "windows/ForwardingListBox.h"

namespace {

using fuzz::Require;

struct OpenList {
    std::shared_ptr<fw::Window> window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 500, 300);
    std::shared_ptr<ForwardingListBox> list = std::make_shared<ForwardingListBox>();
    explicit OpenList(std::string_view data) {
        list->ApplyLayout();
        list->setData(data);
        list->Place(window, "Forwarding", {10, 10, 400, 200});
        window->Open();
        if (!list->IsOpen()) list->handle_openEvent();
    }
    ~OpenList() { window->Close(); }
};

std::string WithoutSeparators(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c != '\t' && c != '\r' && c != '\n') out.push_back(c);
    }
    return out;
}

bool LinesHaveFiveCells(std::string_view data) {
    if (data.empty()) return true;
    std::size_t tabs = 0;
    for (std::size_t i = 0; i <= data.size(); ++i) {
        if (i == data.size() || data[i] == '\r') {
            if (tabs < 4) return false;
            tabs = 0;
        } else if (data[i] == '\t') {
            ++tabs;
        } else if (data[i] == '\n') {
            return false;
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InstallSink();
    fuzz::EnsureApplication();
    fw::ScopedVirtualScheduler clock;
    const std::string input(reinterpret_cast<const char*>(data), data == nullptr ? 0 : size);

    OpenList first(input);
    const std::string text = first.list->Data();
    Require(WithoutSeparators(text) == WithoutSeparators(input), "every character but the separators is kept");
    Require(LinesHaveFiveCells(text), "each line has five cells, lines end with CR only");
    Require(text.empty() || (text.front() != '\r' && text.back() != '\r'), "no CR before the first or after the last line");

    const std::int64_t rows = first.list->ListCount();
    first.list->setData(input);
    Require(first.list->ListCount() == rows, "the same value again adds nothing");

    OpenList second(text);
    Require(second.list->Data() == text, "Data reads back unchanged");
    return 0;
}
