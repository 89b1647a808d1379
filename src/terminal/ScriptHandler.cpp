#include "terminal/ScriptHandler.h"


#include "platform/core/ParseInt.h"
#include "platform/core/Secret.h"

#include "terminal/TerminalApp.h"
#include "terminal/TerminalView.h"
#include "terminal/TerminalWindow.h"

namespace terminal {

using fw::TerminalProperty;
using fw::TerminalSpecifier;
using fw::TerminalValue;
using Kind = fw::TerminalSpecifier::Kind;

namespace {

constexpr int kErrorFailed = -10000;

[[noreturn]] void NoSuchObject(const TerminalSpecifier& object) {
    throw fw::TerminalScriptException("Can't get " + object.Describe() + ".", fw::kTerminalErrorNoSuchObject);
}

[[noreturn]] void CannotGet(TerminalProperty property, const TerminalSpecifier& object) {
    throw fw::TerminalScriptException(
        "Can't get " + std::string(fw::TerminalPropertyName(property)) + " of " + object.Describe() + ".",
        fw::kTerminalErrorNotUnderstood);
}

[[noreturn]] void CannotSet(TerminalProperty property, const TerminalSpecifier& object) {
    throw fw::TerminalScriptException(
        "Can't set " + std::string(fw::TerminalPropertyName(property)) + " of " + object.Describe() + ".",
        fw::kTerminalErrorNotUnderstood);
}

[[noreturn]] void WrongType(const std::string& what) {
    throw fw::TerminalScriptException("Can't make the value into " + what + ".", fw::kTerminalErrorWrongType);
}

// A number given as an integer or as its decimal text.
std::int64_t Number(const TerminalValue& value) {
    if (value.kind == TerminalValue::Kind::Integer) return value.integer;
    if (value.kind == TerminalValue::Kind::Text) {
        std::string text = value.text;
        while (!text.empty() && text.front() == ' ') text.erase(text.begin());
        while (!text.empty() && text.back() == ' ') text.pop_back();
        if (const std::optional<std::int64_t> n = fw::ParseInt64(text)) return *n;
    }
    WrongType("a number");
}

TerminalValue SettingsValue(const SettingsSet& set) { return TerminalValue::SettingsSet(set.id, set.name); }

// Types `text` and a return. The text may be a password: the line is built in
// a buffer of its exact size and wiped once the pty has it.
void TypeLine(TerminalView& view, const std::string& text) {
    std::string line;
    fw::SecretGuard guard(line);
    line.reserve(text.size() + 1);
    line += text;
    line += '\r';
    view.Type(line);
}

}  // namespace

fw::TerminalReply ScriptHandler::Handle(const fw::TerminalRequest& request) noexcept {
    try {
        return fw::TerminalReply::Success(Perform(request));
    } catch (const fw::TerminalScriptException& e) {
        return fw::TerminalReply::Failure(e.ErrorNumber() != 0 ? e.ErrorNumber() : kErrorFailed, e.Message());
    } catch (const fw::RuntimeException& e) {
        return fw::TerminalReply::Failure(kErrorFailed, "Terminal got an error: " + e.Message());
    } catch (const std::exception& e) {
        return fw::TerminalReply::Failure(kErrorFailed, std::string("Terminal got an error: ") + e.what());
    } catch (...) {
        return fw::TerminalReply::Failure(kErrorFailed, "Terminal got an error.");
    }
}

TerminalValue ScriptHandler::Perform(const fw::TerminalRequest& request) {
    switch (request.verb) {
        case fw::TerminalVerb::Activate:
            if (request.target.kind == Kind::Application) {
                app_.Activate();
            } else {
                TerminalWindow* window = Window(request.target);
                app_.Activate();
                app_.BringToFront(window);
            }
            return {};
        case fw::TerminalVerb::Close: Close(request.target); return {};
        case fw::TerminalVerb::DoScript: return DoScript(request);
        case fw::TerminalVerb::Get: return Get(request.target, request.property);
        case fw::TerminalVerb::Set: Set(request.target, request.property, request.value); return {};
        case fw::TerminalVerb::PressKey:
            return TerminalValue::Text(app_.PressKey(request.text, request.modifiers) ? "delivered" : "refused");
        case fw::TerminalVerb::Quit: app_.Quit(); return {};
    }
    throw fw::TerminalScriptException("Terminal doesn't understand the request.", fw::kTerminalErrorNotUnderstood);
}

TerminalWindow* ScriptHandler::Window(const TerminalSpecifier& object) const {
    const auto& windows = app_.Windows();
    if (object.kind == Kind::Window) {
        if (object.number >= 1 && object.number <= static_cast<std::int64_t>(windows.size())) {
            return windows[static_cast<std::size_t>(object.number - 1)];
        }
        NoSuchObject(object);
    }
    if (object.kind == Kind::WindowId) {
        if (TerminalWindow* window = app_.WindowById(object.number)) return window;
        NoSuchObject(object);
    }
    throw fw::TerminalScriptException(object.Describe() + " is not a window.", fw::kTerminalErrorWrongType);
}

std::pair<TerminalWindow*, TerminalView*> ScriptHandler::Tab(const TerminalSpecifier& object) const {
    if (object.kind != Kind::Tab || !object.container) {
        throw fw::TerminalScriptException(object.Describe() + " is not a tab.", fw::kTerminalErrorWrongType);
    }
    TerminalWindow* window = Window(*object.container);
    if (object.number < 1 || object.number > window->TabCount()) NoSuchObject(object);
    return {window, window->TabAt(static_cast<int>(object.number - 1))};
}

fw::TerminalTabRef ScriptHandler::RefOf(TerminalWindow* window, TerminalView* view) const {
    return {window->IndexOf(view) + 1, window->Id()};
}

std::optional<std::vector<TerminalSpecifier>> ScriptHandler::Elements(const TerminalSpecifier& object) const {
    std::vector<TerminalSpecifier> out;
    switch (object.kind) {
        case Kind::EveryWindow:
            for (TerminalWindow* window : app_.Windows()) out.push_back(TerminalSpecifier::WindowId(window->Id()));
            return out;
        case Kind::TabsOf: {
            if (!object.container) NoSuchObject(object);
            TerminalWindow* window = Window(*object.container);
            for (int i = 0; i < window->TabCount(); ++i) {
                out.push_back(TerminalSpecifier::Tab(i + 1, TerminalSpecifier::WindowId(window->Id())));
            }
            return out;
        }
        case Kind::SettingsSets:
            for (const auto& set : app_.Settings().Sets()) out.push_back(TerminalSpecifier::SettingsSetId(set.id));
            return out;
        default: return std::nullopt;
    }
}

TerminalValue ScriptHandler::Get(const TerminalSpecifier& target, TerminalProperty property) {
    if (auto elements = Elements(target)) {
        if (property == TerminalProperty::Count) return TerminalValue::Integer(static_cast<std::int64_t>(elements->size()));
        std::vector<TerminalValue> items;
        items.reserve(elements->size());
        for (const auto& element : *elements) items.push_back(Get(element, property));
        return TerminalValue::List(std::move(items));
    }
    switch (target.kind) {
        case Kind::Application:
            switch (property) {
                case TerminalProperty::Windows: return Get(TerminalSpecifier::EveryWindow(), TerminalProperty::None);
                case TerminalProperty::Frontmost: return TerminalValue::Boolean(app_.IsActive());
                case TerminalProperty::Name: return TerminalValue::Text("Terminal");
                default: CannotGet(property, target);
            }
        case Kind::Window:
        case Kind::WindowId: {
            TerminalWindow* window = Window(target);
            switch (property) {
                case TerminalProperty::None: return TerminalValue::Window(window->Id());
                case TerminalProperty::Id: return TerminalValue::Integer(window->Id());
                case TerminalProperty::Index: return TerminalValue::Integer(app_.IndexOf(window));
                case TerminalProperty::Frontmost: return TerminalValue::Boolean(app_.IndexOf(window) == 1);
                case TerminalProperty::Name: return TerminalValue::Text(window->windowTitle().toStdString());
                case TerminalProperty::Bounds: {
                    const QRect r = window->Bounds();
                    return TerminalValue::List({TerminalValue::Integer(r.left()), TerminalValue::Integer(r.top()),
                                                TerminalValue::Integer(r.left() + r.width()),
                                                TerminalValue::Integer(r.top() + r.height())});
                }
                case TerminalProperty::Tabs:
                    return Get(TerminalSpecifier::TabsOf(TerminalSpecifier::WindowId(window->Id())),
                               TerminalProperty::None);
                case TerminalProperty::SelectedTab: return TerminalValue::Tab(RefOf(window, window->CurrentTab()));
                default: CannotGet(property, target);
            }
        }
        case Kind::Tab: {
            auto [window, view] = Tab(target);
            switch (property) {
                case TerminalProperty::None: return TerminalValue::Tab(RefOf(window, view));
                case TerminalProperty::Contents: return TerminalValue::Text(view->Contents());
                case TerminalProperty::CustomTitle: return TerminalValue::Text(view->CustomTitle());
                case TerminalProperty::Name: return TerminalValue::Text(view->DisplayTitle().toStdString());
                case TerminalProperty::CurrentSettings: return SettingsValue(view->Settings());
                case TerminalProperty::Selected: return TerminalValue::Boolean(window->CurrentTab() == view);
                default: CannotGet(property, target);
            }
        }
        case Kind::SettingsSetNamed:
        case Kind::SettingsSetId: {
            const SettingsSet* set = target.kind == Kind::SettingsSetNamed ? app_.Settings().FindByName(target.name)
                                                                          : app_.Settings().FindById(target.name);
            if (set == nullptr) NoSuchObject(target);
            switch (property) {
                case TerminalProperty::None: return SettingsValue(*set);
                case TerminalProperty::Id: return TerminalValue::Text(set->id);
                case TerminalProperty::Name: return TerminalValue::Text(set->name);
                default: CannotGet(property, target);
            }
        }
        default: CannotGet(property, target);
    }
}

void ScriptHandler::Set(const TerminalSpecifier& target, TerminalProperty property, const TerminalValue& value) {
    switch (target.kind) {
        case Kind::Application:
            if (property == TerminalProperty::Frontmost) {
                if (value.kind != TerminalValue::Kind::Boolean) WrongType("a boolean");
                if (value.boolean) app_.Activate();
                return;
            }
            CannotSet(property, target);
        case Kind::Window:
        case Kind::WindowId: {
            TerminalWindow* window = Window(target);
            switch (property) {
                case TerminalProperty::Bounds: {
                    if (value.kind != TerminalValue::Kind::List || value.items.size() != 4) WrongType("bounds");
                    const std::int64_t left = Number(value.items[0]);
                    const std::int64_t top = Number(value.items[1]);
                    const std::int64_t right = Number(value.items[2]);
                    const std::int64_t bottom = Number(value.items[3]);
                    constexpr std::int64_t kLimit = 1 << 20;
                    const auto inRange = [](std::int64_t v) { return v > -kLimit && v < kLimit; };
                    if (right <= left || bottom <= top || !inRange(left) || !inRange(top) || !inRange(right) ||
                        !inRange(bottom)) {
                        WrongType("bounds");
                    }
                    window->SetBounds(QRect(static_cast<int>(left), static_cast<int>(top),
                                            static_cast<int>(right - left), static_cast<int>(bottom - top)));
                    return;
                }
                case TerminalProperty::Index: {
                    const std::int64_t index = Number(value);
                    if (index < 1 || index > static_cast<std::int64_t>(app_.Windows().size())) WrongType("an index");
                    if (index == 1) {
                        app_.BringToFront(window);
                    } else {
                        app_.MoveToIndex(window, static_cast<int>(index));
                    }
                    return;
                }
                case TerminalProperty::Frontmost:
                    if (value.kind != TerminalValue::Kind::Boolean) WrongType("a boolean");
                    if (value.boolean) app_.BringToFront(window);
                    return;
                case TerminalProperty::SelectedTab: {
                    if (value.kind != TerminalValue::Kind::Tab || value.tab.windowId != window->Id()) {
                        WrongType("a tab of " + target.Describe());
                    }
                    auto [owner, view] = Tab(value.tab.Specifier());
                    owner->SelectTab(view);
                    return;
                }
                default: CannotSet(property, target);
            }
        }
        case Kind::Tab: {
            auto [window, view] = Tab(target);
            switch (property) {
                case TerminalProperty::CustomTitle:
                    if (value.kind == TerminalValue::Kind::List || value.kind == TerminalValue::Kind::None) {
                        WrongType("a text");
                    }
                    view->SetCustomTitle(value.AsText());
                    return;
                case TerminalProperty::CurrentSettings: {
                    const SettingsSet* set = nullptr;
                    if (value.kind == TerminalValue::Kind::Text) {
                        set = app_.Settings().FindByName(value.text);
                        if (set == nullptr) NoSuchObject(TerminalSpecifier::SettingsSetNamed(value.text));
                    } else if (value.kind == TerminalValue::Kind::SettingsSet) {
                        set = app_.Settings().FindById(value.id);
                        if (set == nullptr) NoSuchObject(TerminalSpecifier::SettingsSetId(value.id));
                    } else {
                        WrongType("a settings set");
                    }
                    view->ApplySettings(*set);
                    return;
                }
                case TerminalProperty::Selected:
                    if (value.kind != TerminalValue::Kind::Boolean) WrongType("a boolean");
                    if (value.boolean) window->SelectTab(view);
                    return;
                default: CannotSet(property, target);
            }
        }
        default: CannotSet(property, target);
    }
}

void ScriptHandler::Close(const TerminalSpecifier& target) {
    switch (target.kind) {
        case Kind::Window:
        case Kind::WindowId: Window(target)->CloseWithoutAsking(); return;
        case Kind::Tab: {
            auto [window, view] = Tab(target);
            window->CloseTab(view);
            return;
        }
        case Kind::EveryWindow: {
            const auto windows = app_.Windows();
            for (TerminalWindow* window : windows) window->CloseWithoutAsking();
            return;
        }
        case Kind::TabsOf:
            if (!target.container) NoSuchObject(target);
            Window(*target.container)->CloseWithoutAsking();
            return;
        default:
            throw fw::TerminalScriptException("Can't close " + target.Describe() + ".", fw::kTerminalErrorNotUnderstood);
    }
}

TerminalValue ScriptHandler::DoScript(const fw::TerminalRequest& request) {
    TerminalWindow* window = nullptr;
    TerminalView* view = nullptr;
    if (request.in) {
        if (request.in->kind == Kind::Window || request.in->kind == Kind::WindowId) {
            window = Window(*request.in);
            view = window->CurrentTab();
        } else {
            std::tie(window, view) = Tab(*request.in);
        }
        TypeLine(*view, request.text);
    } else {
        window = app_.NewWindow(ShellPlace{request.folder, request.environment, {}});
        view = window->CurrentTab();
        if (!request.text.empty()) TypeLine(*view, request.text);
    }
    return TerminalValue::Tab(RefOf(window, view));
}

}  // namespace terminal
