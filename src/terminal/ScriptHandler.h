#pragma once
// Carries out scripting requests on the Terminal's windows, tabs and settings
// sets, and answers each with a reply. A request that names something that
// does not exist, gives a value of the wrong kind or asks for something
// unsupported gets an error reply and changes nothing.

#include <optional>
#include <utility>
#include <vector>

#include "platform/scripting/TerminalScripting.h"

namespace terminal {

class TerminalApp;
class TerminalWindow;
class TerminalView;

class ScriptHandler {
public:
    explicit ScriptHandler(TerminalApp& app) : app_(app) {}

    // Never throws.
    fw::TerminalReply Handle(const fw::TerminalRequest& request) noexcept;

private:
    fw::TerminalValue Perform(const fw::TerminalRequest& request);
    fw::TerminalValue Get(const fw::TerminalSpecifier& target, fw::TerminalProperty property);
    void Set(const fw::TerminalSpecifier& target, fw::TerminalProperty property, const fw::TerminalValue& value);
    void Close(const fw::TerminalSpecifier& target);
    fw::TerminalValue DoScript(const fw::TerminalRequest& request);

    TerminalWindow* Window(const fw::TerminalSpecifier& object) const;
    std::pair<TerminalWindow*, TerminalView*> Tab(const fw::TerminalSpecifier& object) const;
    // The elements of a collection (windows, tabs of a window, settings sets)
    // as specifiers of single objects; nullopt when `object` is no collection.
    std::optional<std::vector<fw::TerminalSpecifier>> Elements(const fw::TerminalSpecifier& object) const;
    fw::TerminalTabRef RefOf(TerminalWindow* window, TerminalView* view) const;

    TerminalApp& app_;
};

}  // namespace terminal
