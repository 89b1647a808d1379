/*
 * Walks a script's syntax tree and turns what it says about the Terminal into requests. Run
 * executes the statements through ExecBlock and Exec; these evaluate operands with Value and name
 * objects with Specifier, and the two call each other. Requests whose answer is not needed yet
 * collect in waiting_; the first one that needs its answer goes through Ask, and SendWaiting then
 * sends the whole queue in script order. The replies come from a client, or from an ExchangeLog
 * that replays recorded batches and stops the run at the first one it lacks. Values that may hold
 * secrets are wiped by guards, by catch blocks and by the destructors.
 */
#include "platform/scripting/AppleScriptRunner.h"

#include <cstdint>
#include <utility>

#include "platform/core/Secret.h"
#include "platform/core/Text.h"

namespace fw::script {

// Goes down through nested lists. Only the strings are wiped: the kind, the numbers and the items
// themselves stay in place.
void WipeValue(TerminalValue& value) noexcept {
    WipeSecret(value.text);
    WipeSecret(value.id);
    for (TerminalValue& item : value.items) WipeValue(item);
}

namespace {

// Replaces `target` by a copy of `source`, wiping what it held first (a copy
// assignment may free the old buffer, or keep old bytes past the new end).
void Assign(TerminalValue& target, const TerminalValue& source) {
    // The source must not be the target or a part of it, since it would be wiped before it is
    // copied.
    WipeValue(target);
    target = source;
}

std::int64_t IntegerOf(const Node& node, const TerminalValue& v);
std::string TextOf(const Node& node, const TerminalValue& v);

[[noreturn]] void FailAt(const Node& node, int number, const std::string& message) {
    throw RunFailure{number, "line " + std::to_string(node.line) + ": " + message};
}

// Accepts an integer, or a text of one optional sign and 1 to 18 digits with spaces around it. "
// -12 " is trimmed to "-12", the sign is taken off, 12 is built up and -12 returned; "- 12" fails,
// because a space follows the sign.
std::int64_t IntegerOf(const Node& node, const TerminalValue& v) {
    if (v.kind == TerminalValue::Kind::Integer) return v.integer;
    if (v.kind == TerminalValue::Kind::Text) {
        // A view into the value's own string, so trimming makes no further copy that would need
        // wiping.
        std::string_view text = v.text;
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
        bool negative = false;
        if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
            negative = text.front() == '-';
            text.remove_prefix(1);
        }
        // Eighteen digits are at most 999999999999999999, which fits in 64 bits, so the loop
        // cannot overflow. Leading zeros count towards the limit.
        if (!text.empty() && text.size() <= 18) {
            std::int64_t n = 0;
            bool digits = true;
            for (char c : text) {
                if (!IsDigit(c)) {
                    digits = false;
                    break;
                }
                n = n * 10 + (c - '0');
            }
            if (digits) return negative ? -n : n;
        }
    }
    FailAt(node, kTerminalErrorWrongType, "cannot make the value into a number");
}

// A copy of a text value (the caller wipes it), or an integer in decimal.
std::string TextOf(const Node& node, const TerminalValue& v) {
    if (v.kind == TerminalValue::Kind::Text) return v.text;
    if (v.kind == TerminalValue::Kind::Integer) return std::to_string(v.integer);
    FailAt(node, kTerminalErrorWrongType, "cannot make the value into a text");
}

// Lets a value that was stored earlier, such as a tab in a variable, serve as an object again. A
// window value carries its id in `integer`, not its position.
TerminalSpecifier SpecifierOfValue(const Node& node, const TerminalValue& v) {
    switch (v.kind) {
        case TerminalValue::Kind::Tab: return v.tab.Specifier();
        case TerminalValue::Kind::Window: return TerminalSpecifier::WindowId(v.integer);
        case TerminalValue::Kind::SettingsSet: return TerminalSpecifier::SettingsSetId(v.id);
        default: FailAt(node, kTerminalErrorWrongType, "cannot make the value into an object of the Terminal");
    }
}

// The objects that stand for many elements. Value has the Terminal count these instead of fetching
// them.
bool IsElementCollection(const Node& node) {
    return node.kind == NodeKind::Windows || node.kind == NodeKind::TabsOf || node.kind == NodeKind::SettingsSets;
}

// The value of an object that the Terminal names as it is named here: a
// window by its id reads back as "window id W", a tab of a window by its id
// as "tab N of window id W" (see TerminalScripting.h); nullopt for others.
std::optional<TerminalValue> ValueOfItself(const TerminalSpecifier& object) {
    using Kind = TerminalSpecifier::Kind;
    if (object.kind == Kind::WindowId) return TerminalValue::Window(object.number);
    // "tab 2 of window id 57" gives tab 2 of window 57 at once. "tab 2 of window 1" does not,
    // because only the Terminal can tell which id that window has.
    if (object.kind == Kind::Tab && object.number >= 1 && object.container && object.container->kind == Kind::WindowId) {
        return TerminalValue::Tab({object.number, object.container->number});
    }
    return std::nullopt;
}

// Must list just the kinds that Specifier handles by a case of its own. A kind that is true here
// but missing there would reach Specifier's default, which calls Value, which calls Specifier
// again without end.
bool IsObject(const Node& node) {
    switch (node.kind) {
        case NodeKind::Application:
        case NodeKind::Windows:
        case NodeKind::Window:
        case NodeKind::WindowId:
        case NodeKind::TabsOf:
        case NodeKind::Tab:
        case NodeKind::SettingsSets:
        case NodeKind::SettingsSetNamed:
        case NodeKind::SettingsSetId: return true;
        default: return false;
    }
}

// Values of different kinds are unequal rather than converted: the integer 1 is not the text "1".
// Texts are compared without regard to case, also inside lists, which is why lists are walked here
// instead of using ==.
bool Equal(const TerminalValue& a, const TerminalValue& b) {
    if (a.kind != b.kind) return false;
    if (a.kind == TerminalValue::Kind::Text) return EqualsCI(a.text, b.text);
    if (a.kind == TerminalValue::Kind::List) {
        if (a.items.size() != b.items.size()) return false;
        for (std::size_t i = 0; i < a.items.size(); ++i) {
            if (!Equal(a.items[i], b.items[i])) return false;
        }
        return true;
    }
    return a == b;
}

// Equality works for any two values, but an ordering needs two integers or two texts; the integer
// 9 against the text "10" is an error. `order` is below, at or above zero as the left value is
// less, equal or greater.
bool Compare(const Node& node, const TerminalValue& a, const TerminalValue& b) {
    if (node.op == CompareOp::Equal) return Equal(a, b);
    if (node.op == CompareOp::NotEqual) return !Equal(a, b);
    int order = 0;
    if (a.kind == TerminalValue::Kind::Integer && b.kind == TerminalValue::Kind::Integer) {
        order = a.integer < b.integer ? -1 : (a.integer > b.integer ? 1 : 0);
    } else if (a.kind == TerminalValue::Kind::Text && b.kind == TerminalValue::Kind::Text) {
        order = CompareCI(a.text, b.text);
    } else {
        FailAt(node, kTerminalErrorWrongType, "cannot compare these values");
    }
    switch (node.op) {
        case CompareOp::Greater: return order > 0;
        case CompareOp::Less: return order < 0;
        case CompareOp::GreaterEqual: return order >= 0;
        case CompareOp::LessEqual: return order <= 0;
        default: return false;
    }
}

}  // namespace

// Wipes the recorded replies too, including those already handed out, since Answer returns copies
// of them.
ExchangeLog::~ExchangeLog() {
    for (TerminalRequest& request : pending_) {
        WipeSecret(request.text);
        WipeValue(request.value);
    }
    for (auto& replies : answered_) {
        for (TerminalReply& reply : replies) WipeValue(reply.value);
    }
}

// Each call uses up one batch, chosen by position only: the first call gets the first recorded
// batch, and so on. The requests are not compared with what was recorded, so a replayed run must
// make the same exchanges in the same order.
std::vector<TerminalReply> ExchangeLog::Answer(std::vector<TerminalRequest> requests) {
    if (next_ < answered_.size()) {
        // These were answered in an earlier exchange and will not be sent, so the texts they hold
        // end here.
        for (TerminalRequest& request : requests) {
            WipeSecret(request.text);
            WipeValue(request.value);
        }
        return answered_[next_++];
    }
    // Kept for TakePending; the exception unwinds the run, which cannot go on without the replies.
    pending_ = std::move(requests);
    throw ExchangePending{};
}

// The move leaves pending_ empty, so wiping the requests becomes the taker's duty.
std::vector<TerminalRequest> ExchangeLog::TakePending() noexcept { return std::move(pending_); }

void ExchangeLog::Record(std::vector<TerminalReply> replies) { answered_.push_back(std::move(replies)); }

Runner::Runner(const TerminalClientOptions& options) : options_(options) {}
// With a log, the requests go to ExchangeLog::Answer and client_ stays empty.
Runner::Runner(const TerminalClientOptions& options, ExchangeLog& log) : options_(options), log_(&log) {}

Runner::~Runner() { Wipe(); }

std::optional<TerminalValue> Runner::Run(const AppleScript::Program& program) {
    // Commands queued before the failing statement have not been sent yet, so they are sent now.
    // If one of them gets an error reply, SendWaiting throws that error in place of this failure;
    // otherwise the failure is thrown on.
    try {
        ExecBlock(program.statements);
    } catch (const RunFailure&) {
        SendWaiting();  // an error reply to an earlier command comes first
        throw;
    }
    // Commands at the end of the script may still be queued. Their replies can also set result_,
    // when the last result is that of a do script.
    SendWaiting();
    // What is left in result_ (a short text's bytes) is wiped with the runner.
    return std::move(result_);
}

// Null for a name that has not been set. The pointer leads to the runner's own value, which a
// later assignment overwrites and the destructor wipes.
const TerminalValue* Runner::Variable(std::string_view name) const {
    const auto found = variables_.find(std::string(name));
    return found == variables_.end() ? nullptr : &found->second;
}

void Runner::Wipe() noexcept {
    for (auto& [name, value] : variables_) WipeValue(value);
    if (result_) WipeValue(*result_);
    for (Waiting& waiting : waiting_) {
        WipeSecret(waiting.request.text);
        WipeValue(waiting.request.value);
    }
}

void Runner::Fail(const Node& node, int number, const std::string& message) { FailAt(node, number, message); }

// Called before a request is queued, so a command outside a tell block fails without reaching the
// Terminal. The client is created on first need: a script that only computes never opens one.
void Runner::Client(const Node& node) {
    if (tellDepth_ == 0) {
        Fail(node, kTerminalErrorNotUnderstood, "a Terminal command outside a tell block of the Terminal");
    }
    if (!client_ && log_ == nullptr) client_.emplace(options_);
}

void Runner::ExecBlock(const std::vector<NodePtr>& block) {
    for (const NodePtr& statement : block) Exec(*statement);
}

void Runner::Exec(const Node& node) {
    switch (node.kind) {
        case NodeKind::Tell: {
            if (!EqualsCI(node.text, "Terminal") && !EqualsCI(node.text, "Terminal.app")) {
                Fail(node, kScriptErrorUnknownApplication, "this application cannot be scripted here");
            }
            // A count rather than a flag, because tell blocks nest: leaving the inner one must
            // still leave the script inside the outer one.
            ++tellDepth_;
            ExecBlock(node.body);
            --tellDepth_;
            return;
        }
        case NodeKind::SetVariable: {
            TerminalValue v = Value(*node.children[0]);
            const ValueGuard guard(v);
            // The value is evaluated before variables_[...] creates the entry, so "set x to x"
            // with no x yet fails as undefined. The copy must be made before SetResult moves the
            // value away.
            Assign(variables_[node.text], v);
            SetResult(std::move(v));
            return;
        }
        case NodeKind::SetProperty: {
            // The target is evaluated before the value, in source order; either may send requests
            // of its own.
            const TerminalSpecifier target = Specifier(*node.children[0]);
            TerminalValue v = Value(*node.children[1]);
            const ValueGuard guard(v);
            Client(node);  // inside a tell block of the Terminal
            TerminalRequest request;
            request.verb = TerminalVerb::Set;
            request.target = target;
            request.property = node.property;
            request.value = v;
            // Waits without claiming the result, because the statement's result is the value
            // assigned, not the Terminal's reply.
            waiting_.push_back({std::move(request), false});
            SetResult(std::move(v));
            return;
        }
        case NodeKind::Repeat: {
            // A copy of the list, so the body may change the variable it came from without
            // disturbing the loop. An empty list runs the body zero times and leaves the loop
            // variable as it was; a value that is not a list runs it once.
            TerminalValue v = Value(*node.children[0]);
            const ValueGuard guard(v);
            const auto each = [&](const TerminalValue& item) {
                Assign(variables_[node.text], item);
                ExecBlock(node.body);
            };
            if (v.kind == TerminalValue::Kind::List) {
                for (const TerminalValue& item : v.items) each(item);
            } else {
                each(v);
            }
            return;
        }
        case NodeKind::If: {
            TerminalValue condition = Value(*node.children[0]);
            const ValueGuard guard(condition);
            // No conversion: the text "true" or the integer 1 is an error here.
            if (condition.kind != TerminalValue::Kind::Boolean) {
                Fail(node, kTerminalErrorWrongType, "the condition is not true or false");
            }
            ExecBlock(condition.boolean ? node.body : node.elseBody);
            return;
        }
        case NodeKind::Evaluate: {
            // A command standing alone needs no answer yet, so it is queued instead of costing a
            // round trip.
            if (Deferred(*node.children[0])) return;
            TerminalValue v = Value(*node.children[0]);
            const ValueGuard guard(v);
            SetResult(std::move(v));
            return;
        }
        default: Fail(node, kTerminalErrorNotUnderstood, "not a statement");
    }
}

// Takes the value over; the caller's guard wipes what the move leaves behind.
void Runner::SetResult(TerminalValue&& v) {
    // A newer result replaces that of a do script still waiting. After a do script followed by
    // "set x to 5" the result is 5; without this, the late reply would overwrite it with the tab.
    for (Waiting& waiting : waiting_) waiting.givesResult = false;
    if (result_) WipeValue(*result_);
    if (v.kind == TerminalValue::Kind::None) {
        result_.reset();
    } else {
        result_ = std::move(v);
    }
}

TerminalSpecifier Runner::Specifier(const Node& node) {
    // An operand's value, wiped when it has been read.
    const auto integer = [&](const Node& operand) {
        TerminalValue v = Value(operand);
        const ValueGuard guard(v);
        return IntegerOf(node, v);
    };
    const auto text = [&](const Node& operand) {
        TerminalValue v = Value(operand);
        const ValueGuard guard(v);
        return TextOf(node, v);
    };
    switch (node.kind) {
        case NodeKind::Application: return TerminalSpecifier::Application();
        case NodeKind::Windows: return TerminalSpecifier::EveryWindow();
        case NodeKind::Window: return TerminalSpecifier::Window(integer(*node.children[0]));
        case NodeKind::WindowId: return TerminalSpecifier::WindowId(integer(*node.children[0]));
        case NodeKind::TabsOf: return TerminalSpecifier::TabsOf(Specifier(*node.children[0]));
        case NodeKind::Tab: {
            // Evaluated in a statement of its own because C++ leaves the order of function
            // arguments open, and both operands may send requests.
            const std::int64_t number = integer(*node.children[0]);
            return TerminalSpecifier::Tab(number, Specifier(*node.children[1]));
        }
        case NodeKind::SettingsSets: return TerminalSpecifier::SettingsSets();
        // A settings set's name or id goes into the specifier (not a secret).
        case NodeKind::SettingsSetNamed: return TerminalSpecifier::SettingsSetNamed(text(*node.children[0]));
        case NodeKind::SettingsSetId: return TerminalSpecifier::SettingsSetId(text(*node.children[0]));
        // Anything else, such as a variable or a do script, is evaluated first and must yield a
        // tab, a window or a settings set.
        default: {
            TerminalValue v = Value(node);
            const ValueGuard guard(v);
            return SpecifierOfValue(node, v);
        }
    }
}

// Returns a value of the caller's own, which the caller has to guard. Commands met here are sent
// at once, as their answer is part of an expression; Deferred handles those that stand alone.
TerminalValue Runner::Value(const Node& node) {
    if (IsObject(node)) {
        TerminalRequest request;
        request.verb = TerminalVerb::Get;
        request.target = Specifier(node);
        if (std::optional<TerminalValue> known = ValueOfItself(request.target)) {
            // Its answer can only be itself or an error: it waits, like a
            // command, and an error reply still ends the run here.
            Client(node);  // inside a tell block of the Terminal
            waiting_.push_back({std::move(request), false});
            return std::move(*known);
        }
        return Ask(node, std::move(request));
    }
    switch (node.kind) {
        case NodeKind::Text: {
            // Made in place: no temporary copy of the literal is left behind.
            TerminalValue v;
            v.kind = TerminalValue::Kind::Text;
            v.text = node.text;
            return v;
        }
        case NodeKind::Integer: return TerminalValue::Integer(node.integer);
        case NodeKind::Boolean: return TerminalValue::Boolean(node.boolean);
        case NodeKind::List: {
            TerminalValue list;
            list.kind = TerminalValue::Kind::List;
            try {
                // Without the reserve, a growing vector would move its items to a new buffer and
                // free the old one with the bytes of short texts still in it.
                list.items.reserve(node.children.size());
                for (const NodePtr& child : node.children) {
                    TerminalValue item = Value(*child);
                    const ValueGuard guard(item);  // what the move leaves behind
                    list.items.push_back(std::move(item));
                }
            } catch (...) {
                // The list has no guard because it is returned, so the items gathered before a
                // failure are wiped here.
                WipeValue(list);
                throw;
            }
            return list;
        }
        case NodeKind::Variable: {
            const auto found = variables_.find(node.text);
            if (found == variables_.end()) Fail(node, kScriptErrorUndefined, "a variable is not defined");
            return found->second;
        }
        case NodeKind::Property: {
            TerminalRequest request;
            request.verb = TerminalVerb::Get;
            request.target = Specifier(*node.children[0]);
            request.property = node.property;
            return Ask(node, std::move(request));
        }
        case NodeKind::Count: {
            const Node& operand = *node.children[0];
            // One request for the number, with no need to fetch the elements. Other operands are
            // evaluated and counted here.
            if (IsElementCollection(operand)) {
                TerminalRequest request;
                request.verb = TerminalVerb::Get;
                request.target = Specifier(operand);
                request.property = TerminalProperty::Count;
                return Ask(node, std::move(request));
            }
            TerminalValue v = Value(operand);
            const ValueGuard guard(v);
            if (v.kind == TerminalValue::Kind::List) {
                return TerminalValue::Integer(static_cast<std::int64_t>(v.items.size()));
            }
            if (v.kind == TerminalValue::Kind::Text) return TerminalValue::Integer(Length(v.text));
            Fail(node, kTerminalErrorWrongType, "cannot count the value");
        }
        case NodeKind::Item: {
            TerminalValue indexValue = Value(*node.children[0]);
            const ValueGuard indexGuard(indexValue);
            const std::int64_t index = IntegerOf(node, indexValue);
            TerminalValue list = Value(*node.children[1]);
            const ValueGuard listGuard(list);
            if (list.kind != TerminalValue::Kind::List) Fail(node, kTerminalErrorWrongType, "not a list");
            const auto size = static_cast<std::int64_t>(list.items.size());
            // Items count from 1, or from the end when negative. With 3 items, 1 gives position 0,
            // -1 gives 3 - 1 = 2, the last, and -4 gives -1, which is refused below.
            std::int64_t at = index > 0 ? index - 1 : size + index;
            if (index == 0 || at < 0 || at >= size) Fail(node, kTerminalErrorNoSuchObject, "no such item");
            // Copied out before listGuard wipes the list on leaving.
            return list.items[static_cast<std::size_t>(at)];
        }
        case NodeKind::Compare: {
            TerminalValue a = Value(*node.children[0]);
            const ValueGuard aGuard(a);
            TerminalValue b = Value(*node.children[1]);
            const ValueGuard bGuard(b);
            return TerminalValue::Boolean(Compare(node, a, b));
        }
        case NodeKind::Activate:
        case NodeKind::Close:
        case NodeKind::DoScript: {
            TerminalRequest request = CommandRequest(node);
            return Ask(node, std::move(request));
        }
        case NodeKind::Get: return Value(*node.children[0]);
        default: Fail(node, kTerminalErrorNotUnderstood, "not a value");
    }
}

// Evaluates a command's operands into a request without sending it. On success the request's text
// is the caller's to pass on; on failure it is wiped here, since the local request has no guard.
TerminalRequest Runner::CommandRequest(const Node& node) {
    TerminalRequest request;
    switch (node.kind) {
        case NodeKind::Activate: request.verb = TerminalVerb::Activate; break;
        case NodeKind::Close:
            request.verb = TerminalVerb::Close;
            request.target = Specifier(*node.children[0]);
            break;
        case NodeKind::DoScript: {
            request.verb = TerminalVerb::DoScript;
            // The text typed (the login timer's password) goes into the
            // request, whose sender wipes it; the value it was read from is
            // wiped here.
            {
                TerminalValue v = Value(*node.children[0]);
                const ValueGuard guard(v);
                request.text = TextOf(node, v);
            }
            try {
                // The tab is optional; without one, `in` stays as the request was made.
                if (node.children.size() > 1) request.in = Specifier(*node.children[1]);
            } catch (...) {
                WipeSecret(request.text);
                throw;
            }
            break;
        }
        default: Fail(node, kTerminalErrorNotUnderstood, "not a command");
    }
    try {
        Client(node);  // inside a tell block of the Terminal
    } catch (...) {
        WipeSecret(request.text);
        throw;
    }
    return request;
}

// Returns false, having done nothing, when the expression is not a command; the caller then
// evaluates it as usual.
bool Runner::Deferred(const Node& expression) {
    if (expression.kind != NodeKind::Activate && expression.kind != NodeKind::Close &&
        expression.kind != NodeKind::DoScript) {
        return false;
    }
    TerminalRequest request = CommandRequest(expression);
    // The statement's result: none for activate and close; for do script
    // the tab, once the answer is there.
    SetResult(TerminalValue::None());
    // Must come after SetResult, which clears givesResult on everything waiting. In the other
    // order this do script would lose its claim to the result.
    waiting_.push_back({std::move(request), expression.kind == NodeKind::DoScript});
    return true;
}

// Sends the queue with this request at its end, so earlier commands take effect before the
// question is answered and the last reply is the one to return. An error reply to any of them is
// thrown from here.
TerminalValue Runner::Ask(const Node& node, TerminalRequest request) {
    Client(node);  // inside a tell block of the Terminal
    waiting_.push_back({std::move(request), false});
    std::vector<TerminalReply> replies = SendWaiting();
    return std::move(replies.back().value);
}

// Sends the queue as one batch and returns its replies. Requests and replies are matched by
// position, so the replies must come in the order of the requests.
std::vector<TerminalReply> Runner::SendWaiting() {
    if (waiting_.empty()) return {};
    std::vector<TerminalRequest> requests;
    std::vector<bool> typed;  // a do script, which answers with a tab
    requests.reserve(waiting_.size());
    std::optional<std::size_t> result;
    for (std::size_t i = 0; i < waiting_.size(); ++i) {
        if (waiting_[i].givesResult) result = i;
        // Noted before the request is moved away, as the verb is needed again to check the reply.
        typed.push_back(waiting_[i].request.verb == TerminalVerb::DoScript);
        requests.push_back(std::move(waiting_[i].request));
    }
    // Emptied before sending, so a request is not sent a second time if the exchange throws.
    waiting_.clear();
    std::vector<TerminalReply> replies;
    if (log_ != nullptr) {
        replies = log_->Answer(std::move(requests));
    } else {
        if (!client_) client_.emplace(options_);
        replies = client_->SendInOrder(std::move(requests));
    }
    // All replies are checked for errors before any is checked for a tab, so a do script that
    // failed reports the Terminal's own error. The first error in script order wins.
    for (std::size_t i = 0; i < replies.size(); ++i) {
        if (!replies[i].ok) throw TerminalScriptException(replies[i].error, replies[i].errorNumber);
    }
    // A do script answers with the tab it typed into (or opened).
    for (std::size_t i = 0; i < replies.size(); ++i) {
        if (typed[i] && replies[i].value.kind != TerminalValue::Kind::Tab) {
            throw TerminalScriptException("The Terminal application's answer is not a tab.", kTerminalErrorWrongType);
        }
    }
    // A copy, because the replies are still returned and Ask moves from the last one. For a do
    // script followed by "set x to count of windows", reply 0 becomes the result, reply 1 goes to
    // x, and that statement then replaces the result with the count.
    if (result) SetResult(TerminalValue(replies[*result].value));
    return replies;
}

}  // namespace fw::script
