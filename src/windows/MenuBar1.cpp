#include "windows/MenuBar1.h"

#include <string>

#include "platform/widgets/App.h"

namespace {

using Kind = fw::MenuItem::Kind;

struct ItemSpec {
    const char* name;
    const char* text;
    const char* shortcut;
    Kind kind;
};

// Creates each item (auto-enabled, visible) and appends it to the menu of
// that name among the bar's menus.
void AppendItems(fw::MenuBar& bar, std::string_view menuName, std::initializer_list<ItemSpec> items) {
    const auto menu = bar.Child(menuName);
    for (const ItemSpec& spec : items) {
        auto item = fw::MenuItem::Create();
        item->setKind(spec.kind);
        item->setName(spec.name);
        item->setAutoEnable(true);
        item->setText(spec.text);
        item->setVisible(true);
        item->setKeyboardShortcut(spec.shortcut);
        menu->Append(item);
    }
}

void AppendMenu(fw::MenuBar& bar, const char* name, const char* text) {
    auto menu = fw::MenuItem::Create();
    menu->setName(name);
    menu->setAutoEnable(true);
    menu->setText(text);
    menu->setVisible(true);
    bar.Append(menu);
}

std::shared_ptr<fw::MenuItem> InstalledItem(std::string_view name) {
    const auto bar = fw::App::Current().MenuBar();
    return bar != nullptr ? bar->Find(name) : nullptr;
}

}  // namespace

std::shared_ptr<MenuBar1> MenuBar1::Shared() {
    static std::shared_ptr<MenuBar1> bar;
    if (bar == nullptr) {
        auto made = std::make_shared<MenuBar1>();
        made->Constructor();
        bar = std::move(made);
    }
    return bar;
}

void MenuBar1::Constructor() {
    FileMenu();
    EditMenu();
    WindowMenu();
    HelpMenu();
}

void MenuBar1::FileMenu() {
    AppendMenu(*this, "FileMenu", "&File");
    AppendItems(*this, "FileMenu",
                {
                    {"FileNew", "&New", "Cmd+n", Kind::Normal},
                    {"FileCloseWindow", "&Close", "Cmd+w", Kind::Normal},
                    {"FileQuit", "&Quit", "Cmd+Q", Kind::Quit},
                    {"UntitledSeparator", "-", "", Kind::Normal},
                    {"FileExport", "&Export Selected", "", Kind::Normal},
                    {"FileImport", "&Import Sessions", "", Kind::Normal},
                    {"FileAboutMarquell3", "&About Marquell3", "", Kind::ApplicationMenu},
                    {"HelpVisitDiroduze", "&Visit Diroduze", "", Kind::ApplicationMenu},
                });
}

void MenuBar1::EditMenu() {
    AppendMenu(*this, "EditMenu", "&Edit");
    AppendItems(*this, "EditMenu",
                {
                    {"EditUndo", "&Undo", "Cmd+Z", Kind::Normal},
                    {"UntitledMenu1", "-", "", Kind::Normal},
                    {"EditCut", "Cu&t", "Cmd+X", Kind::Normal},
                    {"EditCopy", "&Copy", "Cmd+C", Kind::Normal},
                    {"EditClone", "C&lone", "Cmd+d", Kind::Normal},
                    {"EditPaste", "&Paste", "Cmd+V", Kind::Normal},
                    {"EditClear", "&Delete", "Cmd+delete", Kind::Normal},
                    {"UntitledMenu0", "-", "", Kind::Normal},
                    {"EditSelectAll", "Select &All", "Cmd+A", Kind::Normal},
                });
}

void MenuBar1::WindowMenu() {
    AppendMenu(*this, "WindowMenu", "&Windows");
    AppendItems(*this, "WindowMenu",
                {
                    {"WindowsSessions", "&Sessions", "Cmd+1", Kind::Normal},
                    {"WindowsEditGroups", "&Groups", "Cmd+2", Kind::Normal},
                });
}

void MenuBar1::HelpMenu() {
    AppendMenu(*this, "HelpMenu", "&Help");
    AppendItems(*this, "HelpMenu",
                {
                    {"HelpContactZarvoSoftware", "&Contact Zarvo Software", "", Kind::Normal},
                    {"HelpImportSettingsfromMarquellv2", "&Import Settings from Marquell v2", "", Kind::ApplicationMenu},
                    {MenuBar1::kManPagesName, MenuBar1::kManPagesText, "", Kind::Normal},
                });
}

std::shared_ptr<fw::MenuItem> EditClear() { return InstalledItem("EditClear"); }
std::shared_ptr<fw::MenuItem> FileCloseWindow() { return InstalledItem("FileCloseWindow"); }
std::shared_ptr<fw::MenuItem> FileNew() { return InstalledItem("FileNew"); }
