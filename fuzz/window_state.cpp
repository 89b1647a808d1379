// The window-state document's reader and the restore by name (undo/
// WindowState.h): the input is a document given to a window holding one
// control of each kind. A document the reader refuses (fw::XmlException or
// fw::UnsupportedFormatException) must leave every control as it was; one it
// reads must restore without a failure report, never set the password
// field, and its dictionary must write and read back to the same text; the
// window's own document afterwards must read again. A crash, a sanitizer
// report or a broken invariant is a finding.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "FuzzWidgets.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Errors.h"
#include "platform/widgets/Controls.h"
#include "platform/widgets/Window.h"
#include "undo/WindowState.h"

namespace {

using fuzz::Require;

struct Controls {
    std::shared_ptr<fw::Window> window = std::make_shared<fw::Window>(fw::Window::Frame::Document, 500, 400);
    std::shared_ptr<fw::TextField> secret;

    Controls() {
        fw::Add<fw::TextField>(window, "Name", {10, 10, 200, 22})->setText("name");
        secret = fw::Add<fw::TextField>(window, "Secret", {10, 40, 200, 22});
        secret->setPassword(true);
        secret->setText("hidden");
        fw::Add<fw::TextArea>(window, "Styled", {10, 70, 200, 50})->setText("styled");
        auto plain = fw::Add<fw::TextArea>(window, "Plain", {10, 130, 200, 50});
        plain->setStyled(false);
        plain->setText("plain");
        fw::Add<fw::ComboBox>(window, "Combo", {10, 190, 200, 22})->AddRows({"a", "b"});
        fw::Add<fw::PopupMenu>(window, "Popup", {10, 220, 200, 22})->AddRows({"a", "b"});
        fw::Add<fw::CheckBox>(window, "ShowStatusMenu", {10, 250, 200, 22});
        fw::Add<fw::RadioButton>(window, "Radio", {10, 280, 200, 22});
        fw::Add<fw::Slider>(window, "Level", {10, 310, 200, 22});
        auto list = fw::Add<fw::ListBox>(window, "List", {220, 10, 200, 100}, 2);
        list->setColumnType(1, 2);
        list->AddRowCells({"x", "y"});
    }
    ~Controls() { window->Close(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InstallSink();
    fuzz::EnsureApplication();
    const std::string input(reinterpret_cast<const char*>(data), data == nullptr ? 0 : size);

    Controls controls;
    const std::string before = undo::XMLFromWindow(controls.window);

    fw::DictionaryRef read;
    bool refused = false;
    try {
        read = undo::XMLDocToDict(input);
    } catch (const fw::XmlException&) {
        refused = true;
    } catch (const fw::UnsupportedFormatException&) {
        refused = true;
    }
    try {
        undo::XMLToWindow(controls.window, input, true);
        Require(!refused, "a document the reader refuses is refused by the restore");
    } catch (const fw::XmlException&) {
        Require(refused, "the restore refuses only what the reader refuses");
    } catch (const fw::UnsupportedFormatException&) {
        Require(refused, "the restore refuses only what the reader refuses");
    }
    if (refused) {
        Require(undo::XMLFromWindow(controls.window) == before, "a refused document changes nothing");
        return 0;
    }
    Require(controls.secret->Text() == "hidden", "the password field is never set");
    if (read) {
        // One round trip normalises what the text form cannot carry (an
        // empty array reads back as nil, which has no element); after it the
        // form is stable.
        const std::string once = undo::XMLDictToDoc(undo::XMLDocToDict(undo::XMLDictToDoc(read)));
        Require(undo::XMLDictToDoc(undo::XMLDocToDict(once)) == once, "a read document writes back stably");
    }
    const std::string after = undo::XMLFromWindow(controls.window);
    Require(undo::XMLDocToDict(after) != nullptr, "the window's own document reads again");
    return 0;
}
