#pragma once
// The manual-page browser ("Man Pages"): the section-1 pages of the system's
// manual folder listed on the left, the chosen page's text on the right.
//
// The folder is read in-process (its files and those of its subfolders,
// symbolic links included): every file whose name holds ".1." lists as the
// name up to the last ".1." ("fpc-3.2.2.1.gz" lists as "fpc-3.2.2"), an
// uncompressed "name.1" as "name"; a page compressed two ways lists once. A
// folder that does not exist or cannot be read gives an empty list.
//
// A page is shown by running `man -l <its file>` piped into `col -b`, both
// started directly as argument vectors (no shell), and only for a name of
// the listing; its text replaces the view's and scrolls to the top. The page
// is formatted as wide as the view shows in its fixed-width font (at least
// kMinColumns; a narrower view scrolls sideways), and formatted again at the
// view's new width a moment after the window was resized (kReformatDelayMs;
// the same part of the page stays in view); col's output has spaces, not
// tabs, so its columns line up in the view.
//
// As it opens the window is made as much wider as its view needs to hold
// kMinColumns (a larger desktop font; as windows that fit their texts do,
// while Window::TextFitting is on), then fitted to the available area
// of its screen (Window::FitToScreenOnceFramed).
//
// Type-ahead: every key typed in the window adds to SearchString and arms
// the one-shot 1000 ms timer (a key before it fires restarts the wait); when
// it fires, the first row that begins with SearchString (letter case counts)
// is selected and shown, and SearchString is emptied. Printable keys typed in
// the list go only to this search, not to the list's own.
//
// One window at a time: Shared() gives the open one or a new one; closing it
// ends it, and the next one lists the pages anew.
//
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/Timer.h"
#include "platform/widgets/ListBox.h"
#include "platform/widgets/TextArea.h"
#include "platform/widgets/Window.h"

namespace ManPages {

inline constexpr const char* kSectionOneFolder = "/usr/share/man/man1";
// How long showing one page may take before it is given up.
inline constexpr int kFormatTimeoutMs = 30000;
// How long after the last resize a shown page is formatted anew.
inline constexpr int kReformatDelayMs = 250;

// The page name of a file, given by its path relative to the folder
// ("sub/page.1.gz" gives "sub/page"); nullopt for a file that is not a
// section-1 page or whose name would be empty.
std::optional<std::string> PageName(std::string_view relativePath);

// The narrowest and widest formatting of a page, in characters.
inline constexpr int kMinColumns = 60;
inline constexpr int kMaxColumns = 250;

// Every page of `folder` (name to file); empty when the folder is missing
// or unreadable. Of several files with one name, the first path in byte
// order is kept.
std::map<std::string, std::filesystem::path> ListPages(const std::filesystem::path& folder);

// The text of the page in `file`: man's formatting (`columns` wide, 0 for
// man's own choice) with the overstriking removed. Empty when man gives
// nothing. A notice (and empty text) when man or col cannot be started or
// does not finish in time.
std::string FormatPage(const std::filesystem::path& file, int columns = 0);

}  // namespace ManPages

class manwin : public fw::Window {
public:
    explicit manwin(std::filesystem::path folder = ManPages::kSectionOneFolder);
    std::string ClassName() const override { return "manwin"; }

    // The open browser, or a new one of `folder` (built, listed and shown).
    static std::shared_ptr<manwin> Shared(const std::filesystem::path& folder = ManPages::kSectionOneFolder);
    // Shows the shared browser and brings it to the front (the application's
    // "HelpManPages" menu handler).
    static void ShowShared();
    // Builds and opens a browser of `folder` as the shared one.
    static std::shared_ptr<manwin> OpenNew(const std::filesystem::path& folder);

    // ---- controls ----
    std::shared_ptr<fw::TextArea> view() const { return view_; }
    std::shared_ptr<fw::ListBox> manlist() const { return manlist_; }
    fw::Timer& Timer1() { return timer1_; }

    // Lists the pages (the open step does).
    void initmodules();
    // Shows the page of that name when the listing has it.
    void showmodule(const std::string& name);
    // How many characters of the view's font fit across it
    // (kMinColumns .. kMaxColumns).
    int PageColumns() const;
    // How much wider the view must be to hold `columns` characters (0 when
    // it holds them).
    std::int64_t LackingWidthFor(int columns) const;
    // The file a listed name shows, or null.
    const std::filesystem::path* PageFile(const std::string& name) const;
    // The page shown and the columns it was formatted at (empty and 0
    // before one is).
    const std::string& ShownPage() const noexcept { return shownPage_; }
    int ShownColumns() const noexcept { return shownColumns_; }
    // Formats the shown page again when the view's width now gives other
    // columns (the resize timer's action).
    void FitPageToView();

    // ---- handlers ----
    void Timer1_Action();
    void manlist_Change();
    bool _FileClose_Action();

    void Event_Open() override;
    void Event_Close() override;
    void Event_Resized() override;
    bool Event_KeyDown(const std::string& key) override;
    void Event_EnableMenuItems() override;

    // The keys typed since the last search.
    std::string SearchString;

    static constexpr const char* kInitialText = "Select an item in the list to view it's man page.";

private:
    void Build();
    void AddMenuHandlers();

    std::filesystem::path folder_;
    std::shared_ptr<fw::TextArea> view_;
    std::shared_ptr<fw::ListBox> manlist_;
    fw::Timer timer1_;
    fw::Timer reformat_;
    std::map<std::string, std::filesystem::path> pages_;
    std::string shownPage_;
    int shownColumns_ = 0;
};
