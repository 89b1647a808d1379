#pragma once
// The check for a telnet client, run once per start, and the window that
// offers to install one.
//
// CheckForTelnet looks for an executable `telnet` in the folders of PATH,
// in-process (no shell). When none is found and the preference "nowarn" is
// not set, it shows the install window and returns without waiting: in front
// of the sessions window and centred on it when that window is shown, else
// centred on the main screen. The window offers the distribution's package:
// its button opens a new Terminal window with "sudo apt-get install telnet"
// typed at the prompt, key by key, without a Return, so the user reads the
// command and confirms it (Return, then sudo's password). Its check box
// stores its own state as "nowarn" whenever it is clicked. When apt-get
// itself is not on PATH, a link to the package's web page shows.
//
// What the application object sets (InstallTelnet::Settings()): the icon
// picture painted in the window and the package page's address. Its Open
// step asks for TelnetCheck::CheckForTelnet (the start-up runs it once the
// sessions window has opened) and reports a failure with its own location.
// Main thread only.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/draw/Picture.h"
#include "platform/widgets/Window.h"

namespace fw {
class Canvas;
class CheckBox;
class Label;
class PushButton;
}  // namespace fw

namespace TelnetCheck {

// The preference that switches the check off.
inline constexpr std::string_view kNoWarnKey = "nowarn";
// The command typed into the Terminal, and the package manager it needs.
inline constexpr std::string_view kInstallCommand = "sudo apt-get install telnet";
inline constexpr std::string_view kPackageManager = "apt-get";

// The folders searched: $PATH, or the system's default search path when
// PATH is not set.
std::string SearchPath();
// The first regular, executable file `program` in the folders of
// `searchPath` (colon-separated); empty when there is none. Empty and
// relative entries (the current folder) are not searched.
std::string FindProgram(std::string_view program, std::string_view searchPath);
bool TelnetInstalled();
bool PackageManagerInstalled();

// "nowarn" unset and no telnet on PATH: shows the install window. Failures
// (the preferences, the window) pass to the caller.
void CheckForTelnet();

// Opens a new Terminal window (starting the Terminal when needed), brings it
// to the front and types `command` into it key by key, without a Return. A
// Terminal that cannot be reached or refuses the keys is a notice. Each
// exchange waits with the event loop running (fw::TerminalConnection), so
// that a Terminal that does not answer holds nothing but the typing; `done`
// is called from the event loop once the command is typed or the notice
// given. Destroying what is returned gives the typing up.
std::shared_ptr<void> TypeInNewTerminalWindow(std::string_view command, std::function<void()> done = {});

}  // namespace TelnetCheck

class InstallTelnet : public fw::Window {
public:
    struct Hooks {
        // The application's icon, stretched over the window's picture area;
        // none: the area stays empty.
        std::function<fw::PictureRef()> icon;
        // The package's web page, shown and opened when apt-get is missing.
        std::string packagePage = "https://packages.debian.org/telnet";
        // What the install button does with the command. Default:
        // TelnetCheck::TypeInNewTerminalWindow.
        std::function<void(std::string_view)> typeCommand;
    };
    static Hooks& Settings();

    InstallTelnet();
    std::string ClassName() const override { return "InstallTelnet"; }

    // The install window that is open; a new one (shown) when none is.
    static std::shared_ptr<InstallTelnet> Instance();
    // The open one, or null.
    static std::shared_ptr<InstallTelnet> Existing();

    std::shared_ptr<fw::Label> Label1() const { return label1_; }
    std::shared_ptr<fw::PushButton> PushButton1() const { return pushButton1_; }
    std::shared_ptr<fw::PushButton> PushButton2() const { return pushButton2_; }
    std::shared_ptr<fw::CheckBox> CheckBox1() const { return checkBox1_; }
    std::shared_ptr<fw::Label> Label2() const { return label2_; }
    std::shared_ptr<fw::Canvas> Canvas2() const { return canvas2_; }

    // Shows the window in front of `owner` (kept above it, not modal),
    // centred on it and within its screen's available area.
    void ShowOver(const std::shared_ptr<fw::Window>& owner);

    // "Not Now": closes the window, stores nothing.
    void PushButton1_Action();
    // Types the install command into a new Terminal window.
    void PushButton2_Action();
    // Stores the box's state as "nowarn".
    void CheckBox1_Action();
    // Opens the package page.
    void Label2_MouseDown();

    static std::string LinkText();

private:
    void Build();

    std::shared_ptr<fw::Label> label1_, label2_;
    std::shared_ptr<fw::PushButton> pushButton1_, pushButton2_;
    std::shared_ptr<fw::CheckBox> checkBox1_;
    std::shared_ptr<fw::Canvas> canvas2_;
    // The install command's typing under way (given up with the window).
    std::shared_ptr<void> typing_;
};
