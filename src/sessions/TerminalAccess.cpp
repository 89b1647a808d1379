/*
 * Launches Terminal windows and tabs by composing AppleScript text, running it and reading the tab
 * reference it answers, and lists the Terminal's settings sets. A launch blocks when made by a
 * constructor and goes through the event loop when made by Start; both build their text with
 * BuildLaunchScript and end in Made, which records a failure, or the tab's ids and then a login
 * timer or the done state. Settings sets come by script from a running Terminal and from its
 * preferences file when none runs, again in a blocking and an event-loop form. Both halves share
 * one replaceable check of whether the Terminal runs.
 */
#include "sessions/TerminalAccess.h"

#include <QObject>
#include <QTimer>

#include <limits>
#include <utility>

#include "platform/scripting/AppleScript.h"
#include "platform/scripting/TerminalConnection.h"
#include "platform/scripting/TerminalSettings.h"
#include "platform/core/Errors.h"
#include "platform/core/ParseInt.h"
#include "platform/core/Secret.h"
#include "sessions/LoginTimer.h"

namespace TerminalAccess {

namespace {

using fw::AppleScript;

// AppleScript takes a carriage return as a line break; both script builders put it between lines
// and none after the last.
constexpr char kLineEnd = '\r';
// Shared by the constructors and the callbacks of Start, so a launch reports under the same
// location whichever way it was made.
constexpr const char* kConstructorLocation = "TerminalAccess.TerminalInterface.Constructor";

// A function-local static is built at its first use, so the check can be set during static
// initialization too. An empty function means that the Terminal itself is asked.
std::function<bool()>& RunningCheck() {
    static std::function<bool()> check;
    return check;
}

// The four bounds as integer texts, or nullopt when the list is not four integers.
std::optional<std::vector<std::string>> IntegerBounds(const std::vector<std::string>& bounds) {
    if (bounds.size() != 4) return std::nullopt;
    std::vector<std::string> out;
    for (const std::string& text : bounds) {
        const auto value = fw::ParseInt64(text);
        if (!value) return std::nullopt;
        // Written anew from the parsed number, because BuildLaunchScript puts the bounds into the
        // script unquoted: only digits and a minus sign can get there.
        out.push_back(std::to_string(*value));
    }
    return out;
}

// The limit of 18 digits keeps the value below the 64-bit maximum, which has 19, so
// ParseLaunchResult can parse and dereference without overflow. Refusing a leading zero rules out
// "0" itself as well as "07".
bool PositiveDecimal(std::string_view text) {
    if (text.empty() || text.size() > 18 || text.front() == '0') return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The parts of a launch that both forms of the constructor give.
LaunchScriptParts WindowLaunchParts(const std::string& title, const std::string& command,
                                    const std::string& settingsSetName, bool activate,
                                    const std::vector<std::string>& bounds) {
    LaunchScriptParts parts;
    parts.title = title;
    parts.command = command;
    parts.settingsSetName = settingsSetName;
    parts.activate = activate;
    parts.bounds = bounds;
    return parts;
}

}  // namespace

// --- Launch ------------------------------------------------------------------------

TerminalInterface::TerminalInterface(const std::string& title, const std::string& command,
                                     const std::string& settingsSetName, bool activate,
                                     const std::vector<std::string>& bounds, const std::optional<LoginPair>& login) {
    fw::Guard(kConstructorLocation,
              [&] { Launch(WindowLaunchParts(title, command, settingsSetName, activate, bounds), login); });
}

TerminalInterface::TerminalInterface(const std::string& title, const std::string& command,
                                     const std::string& settingsSetName, bool activate,
                                     const std::vector<std::string>& bounds, const std::optional<LoginPair>& login,
                                     std::int64_t tabIndex, const std::string& windowId) {
    fw::Guard(kConstructorLocation, [&] {
        LaunchScriptParts parts = WindowLaunchParts(title, command, settingsSetName, activate, bounds);
        // The tab form activates the Terminal whatever `activate` says, and with index 0 it still
        // opens a window.
        parts.tabForm = true;
        parts.tabIndex = tabIndex;
        parts.windowId = windowId;
        Launch(parts, login);
    });
}

// What a launch under way (Start) holds until it is made.
struct TerminalInterface::Underway {
    LaunchScriptParts parts;
    std::optional<LoginPair> login;  // its password wiped when the launch is made or given up
    std::function<void()> opened;
    std::shared_ptr<void> question;                     // whether the Terminal runs
    std::unique_ptr<fw::AppleScriptRun> run;            // the launch script
    // Context of the timer in Start: destroyed with this object, it cancels a call still waiting.
    // Declared last, it is the first member to go.
    QObject context;

    // Only the copy held here is wiped; the caller's LoginPair stays as it was.
    ~Underway() {
        if (login) fw::WipeSecret(login->Right);
    }
};

// Defaulted here rather than in the class because pending_ owns an Underway, and deleting one
// needs its full definition.
TerminalInterface::~TerminalInterface() = default;

namespace {

// Only a launch that opens a window reads whether the Terminal ran (the
// window a Terminal opens at its start is closed then); a tab launch goes
// without the extra connection and round trip.
bool OpensWindow(const LaunchScriptParts& parts) { return !parts.tabForm || parts.tabIndex == 0; }

}  // namespace

void TerminalInterface::Launch(const LaunchScriptParts& given, const std::optional<LoginPair>& login) {
    LaunchScriptParts parts = given;
    // Asked before the script runs, since running it may start the Terminal and the answer would
    // then be yes in every case.
    if (OpensWindow(parts)) parts.terminalWasRunning = TerminalIsRunning();
    Made(given.command, login, AppleScript::RunText(BuildLaunchScript(parts)));
}

// The caller keeps the launch alive through the returned pointer. The callbacks hold only a raw
// `self`: a shared pointer in them would make the launch own itself through pending_. They rely on
// the handles in pending_, which go when the launch does.
std::shared_ptr<TerminalInterface> TerminalInterface::Start(const LaunchScriptParts& parts,
                                                            const std::optional<LoginPair>& login,
                                                            std::function<void()> opened) {
    std::shared_ptr<TerminalInterface> launch(new TerminalInterface());
    launch->pending_ = std::make_unique<Underway>();
    Underway& underway = *launch->pending_;
    underway.parts = parts;
    underway.login = login;
    underway.opened = std::move(opened);
    TerminalInterface* self = launch.get();
    const bool started = fw::Guard(kConstructorLocation, [&] {
        if (!OpensWindow(parts)) {
            self->RunScript();
            return;
        }
        underway.question = AskWhetherTerminalIsRunning([self](bool serving) {
            // This runs later, from the event loop, when the outer Guard has long returned, so it
            // needs its own. If the script could not be started, no result will follow, and Opened
            // has to be called here.
            const bool running = fw::Guard(kConstructorLocation, [&] {
                self->pending_->parts.terminalWasRunning = serving;
                self->RunScript();
            });
            if (!running) self->Opened();
        });
    });
    // A launch that could not begin (reported) is made at once, from the
    // event loop, with nothing to show.
    if (!started) QTimer::singleShot(0, &underway.context, [self] { self->Opened(); });
    return launch;
}

void TerminalInterface::RunScript() {
    Underway& underway = *pending_;
    underway.run = fw::AppleScriptRun::StartText(
        BuildLaunchScript(underway.parts), AppleScript::DefaultClientOptions(),
        [this](fw::AppleScriptResult result) {
            // Made comes first, so that `opened` finds the ids or the failure in place. It reads
            // the command and login from pending_, which Opened then takes away. Opened is outside
            // the Guard, so the launch ends even if Made throws.
            fw::Guard(kConstructorLocation, [&] { Made(pending_->parts.command, pending_->login, result); });
            Opened();
        });
}

// The launch is made: `opened` runs (it may drop the launch), then what the
// launch held is dropped (the run whose continuation this is moved its own
// out before calling it).
void TerminalInterface::Opened() {
    // From here on only locals are used, because `opened` may destroy this object. With pending_
    // already empty, that destruction cannot take the Underway away beneath the call; it goes, and
    // the password is wiped, when this method returns.
    const std::unique_ptr<Underway> underway = std::move(pending_);
    const std::function<void()> opened = std::move(underway->opened);
    if (opened) opened();
}

void TerminalInterface::Made(const std::string& command, const std::optional<LoginPair>& login,
                             const fw::AppleScriptResult& result) {
    const auto tab = ParseLaunchResult(result.DisplayText());
    if (!tab) {  // no usable result: no id, no timer, never done; the launcher tells why
        // A usable result that does not parse gets a fixed text, an unusable one its own error.
        // The flag is set only for the error number that says the Terminal is unavailable.
        failure_ = LaunchFailure{result.Usable() ? "the Terminal's answer names no tab" : result.Error(),
                                 !result.Usable() && result.ErrorNumber() == fw::kScriptErrorTerminalUnavailable};
        return;
    }
    id_ = std::to_string(tab->windowId);
    tabNumber_ = std::to_string(tab->tabNumber);
    // Without a password there is nothing to wait for, so the launch is done at once. With one,
    // done_ is left alone here and the timer takes over.
    if (login && !login->Right.empty()) {
        loginTimer_ = std::make_unique<LoginTimer>(id_, tabNumber_, *login, command, this, "password");
    } else {
        done_ = true;
    }
}

// Each path first sets `res` to the tab to use, and the later lines refer only to it. For example,
// the tab form with index 2 and window id 41 takes tab 3 of that window, while index 0 opens a
// window with an empty `do script`.
std::string TerminalInterface::BuildLaunchScript(const LaunchScriptParts& p) {
    const bool tabLaunch = p.tabForm && p.tabIndex > 0;
    const bool windowLaunch = !tabLaunch;
    std::vector<std::string> lines;
    lines.emplace_back("Tell application \"Terminal.app\"");
    if (p.tabForm || p.activate) lines.emplace_back("activate");
    if (tabLaunch) {
        // Tabs count from 1 and the index-0 launch holds tab 1: launch n runs
        // in the tab that the n-th Command-T added, tab n + 1.
        const std::string window = p.windowId.empty() ? "window 1" : "window id " + AppleScript::Quote(p.windowId);
        // The index is made unsigned before 1 is added, so the largest signed value does not
        // overflow.
        lines.push_back("set res to tab " + std::to_string(static_cast<std::uint64_t>(p.tabIndex) + 1) + " of " +
                        window);
    }
    // Has to come before the `do script` that opens the new window; afterwards window 1 could be
    // the new window itself.
    if (windowLaunch && !p.terminalWasRunning) lines.emplace_back("close window 1");
    if (windowLaunch) lines.emplace_back("set res to do script \"\"");
    if (!p.settingsSetName.empty()) {
        lines.push_back("Set current settings of res to settings set named " + AppleScript::Quote(p.settingsSetName));
    }
    const auto bounds = IntegerBounds(p.bounds);
    // Bounds that are not four integers are passed over and the window keeps its own size. A tab
    // added to an existing window does not resize it.
    if (bounds && (!p.tabForm || p.tabIndex == 0)) {
        lines.emplace_back("repeat with w in windows");
        lines.emplace_back("set thetabs to tabs of w");
        lines.emplace_back("if (count of thetabs) > 0 then");
        // A window just opened holds a single tab, so comparing the first tab is enough to find
        // it. The count test above keeps `item 1` from failing on an empty list.
        lines.emplace_back("if item 1 of thetabs is res then");
        lines.push_back("set bounds of w to {" + (*bounds)[0] + "," + (*bounds)[1] + "," + (*bounds)[2] + "," +
                        (*bounds)[3] + "}");
        lines.emplace_back("end if");
        lines.emplace_back("end if");
        lines.emplace_back("end repeat");
    }
    lines.push_back("do script " + AppleScript::Quote(p.command) + " in res");
    lines.push_back("set custom title of res to " + AppleScript::Quote(p.title));
    // Makes the tab reference the result of the script; ParseLaunchResult reads its text.
    lines.emplace_back("get res");
    lines.emplace_back("end tell");

    std::string script;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) script += kLineEnd;
        script += lines[i];
    }
    return script;
}

// Accepts exactly the form "tab 2 of window id 417", which gives tab number 2 and window id 417.
// The text is split at every single blank, so a doubled blank yields an empty word, a seventh one,
// and the text is refused. Empty text yields one empty word and is refused too.
std::optional<fw::TerminalTabRef> TerminalInterface::ParseLaunchResult(std::string_view text) {
    std::vector<std::string_view> words;
    while (true) {
        const auto blank = text.find(' ');
        words.push_back(text.substr(0, blank));
        if (blank == std::string_view::npos) break;
        text.remove_prefix(blank + 1);
    }
    if (words.size() != 6 || words[0] != "tab" || words[2] != "of" || words[3] != "window" || words[4] != "id") {
        return std::nullopt;
    }
    if (!PositiveDecimal(words[1]) || !PositiveDecimal(words[5])) return std::nullopt;
    fw::TerminalTabRef tab;
    tab.tabNumber = *fw::ParseInt64(words[1]);
    tab.windowId = *fw::ParseInt64(words[5]);
    return tab;
}

// --- Whether the Terminal runs -------------------------------------------------------

bool TerminalIsRunning() {
    if (RunningCheck()) return RunningCheck()();
    fw::TerminalClientOptions options = AppleScript::DefaultClientOptions();
    // The question must not start the very Terminal it asks about.
    options.startIfNotRunning = false;
    return fw::TerminalClient(options).IsServing();
}

// The caller has to keep the returned handle until the answer comes. With a check set, the handle
// is the timer's context, so dropping it cancels the call.
std::shared_ptr<void> AskWhetherTerminalIsRunning(std::function<void(bool)> done) {
    if (RunningCheck()) {
        auto context = std::make_shared<QObject>();
        // The check is looked up again when the timer fires, as it may have been removed
        // meanwhile; the answer is then false.
        QTimer::singleShot(0, context.get(), [done = std::move(done)] { done(RunningCheck() && RunningCheck()()); });
        return context;
    }
    fw::TerminalClientOptions options = AppleScript::DefaultClientOptions();
    options.startIfNotRunning = false;
    return fw::AskWhetherServing(std::move(options), std::move(done));
}

// Returns the check it replaces, so that a caller can put it back. An empty function restores
// asking the Terminal.
std::function<bool()> SetTerminalIsRunningCheck(std::function<bool()> check) {
    std::function<bool()> previous = std::move(RunningCheck());
    RunningCheck() = std::move(check);
    return previous;
}

// --- Settings sets -----------------------------------------------------------------

std::string SettingsSetsScript(std::string_view property) {
    // For "id" the middle line reads "get id of settings sets". The property goes in unquoted, as
    // a word of the script.
    return std::string("Tell application \"Terminal.app\"") + kLineEnd + "get " + std::string(property) +
           " of settings sets" + kLineEnd + "end tell";
}

namespace {

fw::TerminalClientOptions SettingsSetsOptions(bool startTerminal) {
    fw::TerminalClientOptions options = AppleScript::DefaultClientOptions();
    options.startWithoutWindow = true;
    // `startTerminal` can only withdraw the permission to start a Terminal; where the default
    // options refuse it, true does not grant it.
    options.startIfNotRunning = options.startIfNotRunning && startTerminal;
    return options;
}

}  // namespace

fw::AppleScriptResult QuerySettingsSets(std::string_view property, bool startTerminal) {
    return AppleScript::RunText(SettingsSetsScript(property), SettingsSetsOptions(startTerminal));
}

namespace {

// The sets of the Terminal's preferences file (see SettingsSetsNow).
SettingsSets StoredSettingsSets() {
    const auto found = terminal::SettingsStore::Read(terminal::SettingsStore::DefaultPath());
    if (found.problem) {
        fw::ReportNotice("The Terminal's settings sets: " + *found.problem +
                         "; the built-in settings sets, which the Terminal uses instead, are listed.");
    }
    SettingsSets sets;
    sets.ids.reserve(found.sets.size());
    sets.names.reserve(found.sets.size());
    for (const auto& set : found.sets) {
        // Ids and names are added in pairs, so both lists have the same length and one index
        // serves both.
        sets.ids.push_back(set.id);
        sets.names.push_back(set.name);
    }
    return sets;
}

}  // namespace

SettingsSets SettingsSetsNow() {
    if (!TerminalIsRunning()) return StoredSettingsSets();
    // Asked without starting one: a Terminal that cannot be reached, or
    // answers oddly, gives a failure the caller words.
    const fw::AppleScriptResult ids = QuerySettingsSets("id", false);
    // The Terminal may have ended between the first check and the query. Its file then answers
    // instead of a failure; a Terminal still running keeps its failure.
    if (!ids.Usable() && !TerminalIsRunning()) return StoredSettingsSets();
    SettingsSets sets;
    sets.ids = ids.TextList();
    if (!ids.Usable()) {
        sets.failure = ids.Error();
        return sets;
    }
    const fw::AppleScriptResult names = QuerySettingsSets("name", false);
    sets.names = names.TextList();
    // The ids already read stay in the result, so a caller may see more ids than names along with
    // the failure.
    if (!names.Usable()) sets.failure = names.Error();
    return sets;
}

namespace {

// SettingsSetsNow's steps, each waiting with the event loop running: whether
// a Terminal runs, its ids, its names; the check again when the ids fail.
class SettingsSetsQuestion : public std::enable_shared_from_this<SettingsSetsQuestion> {
public:
    explicit SettingsSetsQuestion(std::function<void(SettingsSets)> done) : done_(std::move(done)) {}

    // Must be called once a shared_ptr owns the object, since the callbacks are made from
    // weak_from_this; in the constructor that pointer would be empty. The steps are plain function
    // pointers that capture nothing and get the object as an argument, so none of them keeps it
    // alive.
    void Begin() {
        AskRunning([](SettingsSetsQuestion& self, bool runs) {
            if (!runs) return self.Finish(StoredSettingsSets());
            self.Query("id", [](SettingsSetsQuestion& me, const fw::AppleScriptResult& ids) { me.IdsAnswered(ids); });
        });
    }

private:
    using RunningStep = void (*)(SettingsSetsQuestion&, bool);
    using QueryStep = void (*)(SettingsSetsQuestion&, const fw::AppleScriptResult&);

    void AskRunning(RunningStep next) {
        // The weak pointer lets the caller give up by dropping the handle: a late answer then
        // finds no object and does nothing.
        question_ = AskWhetherTerminalIsRunning([weak = weak_from_this(), next](bool runs) {
            const auto self = weak.lock();
            if (self == nullptr) return;
            // Moved out before `next` runs, because a step may store a new question in question_,
            // and that would destroy this one while its callback is still running.
            const std::shared_ptr<void> asked = std::move(self->question_);  // dropped when this returns
            next(*self, runs);
        });
    }

    // Asked without starting one (see SettingsSetsNow).
    void Query(std::string_view property, QueryStep next) {
        run_ = fw::AppleScriptRun::StartText(
            SettingsSetsScript(property), SettingsSetsOptions(false),
            [weak = weak_from_this(), next](fw::AppleScriptResult result) {
                const auto self = weak.lock();
                if (self == nullptr) return;
                // Held for the same reason as the question in AskRunning: the ids step assigns a
                // new run to run_ from within this callback.
                const std::shared_ptr<fw::AppleScriptRun> ran = std::move(self->run_);  // dropped when this returns
                next(*self, result);
            });
    }

    void IdsAnswered(const fw::AppleScriptResult& ids) {
        if (!ids.Usable()) {
            // A Terminal that ended meanwhile: its file; one that runs: the failure.
            sets_.failure = ids.Error();
            sets_.ids = ids.TextList();
            AskRunning([](SettingsSetsQuestion& self, bool runs) {
                if (!runs) return self.Finish(StoredSettingsSets());
                self.Finish(std::move(self.sets_));
            });
            return;
        }
        sets_.ids = ids.TextList();
        Query("name", [](SettingsSetsQuestion& self, const fw::AppleScriptResult& names) {
            self.sets_.names = names.TextList();
            if (!names.Usable()) self.sets_.failure = names.Error();
            self.Finish(std::move(self.sets_));
        });
    }

    void Finish(SettingsSets sets) {
        if (!done_) return;
        // Taken out before the call, so that `done` runs at most once, even if it leads back here.
        // A moved-from std::function has no specified content, hence the explicit null that the
        // test above relies on.
        const std::function<void(SettingsSets)> done = std::move(done_);
        done_ = nullptr;
        done(std::move(sets));
    }

    std::function<void(SettingsSets)> done_;
    std::shared_ptr<void> question_;
    std::shared_ptr<fw::AppleScriptRun> run_;
    SettingsSets sets_;
};

}  // namespace

std::shared_ptr<void> AskSettingsSets(std::function<void(SettingsSets)> done) {
    auto question = std::make_shared<SettingsSetsQuestion>(std::move(done));
    question->Begin();
    return question;
}

// Gives an empty list when reading throws. The failure text in SettingsSets is not passed on, so a
// caller who needs it uses SettingsSetsNow.
std::vector<std::string> GetTerminalSettingsSetsIDs() {
    std::vector<std::string> ids;
    fw::Guard("TerminalAccess.GetTerminalSettingsSetsIDs", [&] { ids = SettingsSetsNow().ids; });
    return ids;
}

std::vector<std::string> GetTerminalSettingsSetsNames() {
    std::vector<std::string> names;
    fw::Guard("TerminalAccess.GetTerminalSettingsSetsNames", [&] { names = SettingsSetsNow().names; });
    return names;
}

// Returns null when anything throws: the dictionary is filled as a local and handed over only when
// complete.
fw::DictionaryRef GetTerminalSettingsSets() {
    fw::DictionaryRef sets;
    fw::Guard("TerminalAccess.GetTerminalSettingsSets", [&] {
        const SettingsSets now = SettingsSetsNow();
        // The loop indexes names by the position of the id, so three ids with two names would read
        // past the end. Surplus names are ignored.
        if (now.names.size() < now.ids.size()) {
            throw fw::OutOfBoundsException("The Terminal gave fewer settings-set names than ids.");
        }
        auto result = std::make_shared<fw::Dictionary>();
        for (std::size_t i = 0; i < now.ids.size(); ++i) {
            result->Set(fw::Variant(now.ids[i]), fw::Variant(now.names[i]));
        }
        sets = std::move(result);
    });
    return sets;
}

}  // namespace TerminalAccess
