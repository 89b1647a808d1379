// The list of the control sequences the Terminal knows (docs/control-sequences.md)
// held to the screen's dispatcher: every sequence listed is acted on, and
// every sequence the screen acts on is listed. What the screen acts on is read
// from the dispatcher itself (Screen::IgnoredControls): a walk over every final
// byte with every private marker and intermediate (and a few parameters), every
// mode number, operating system command and device control string.

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/Screen.h"

namespace terminal {
namespace {

// A sequence by what the dispatcher decides on: its kind, private marker,
// intermediates and final byte, and its first parameter (OSC: its command)
// where the list names one ("*": any).
struct Shape {
    char kind = 0;  // 'x' a C0 control, 'e' ESC, 'c' CSI, 'o' OSC, 'd' DCS
    std::string leader;
    std::string intermediates;
    std::string final;
    std::string param = "*";
    bool vt52 = false;

    std::string Name() const {
        return std::string(vt52 ? "VT52 " : "") + kind + " [" + leader + "|" + intermediates + "|" + final + "] " + param;
    }
    bool operator<(const Shape& other) const { return Name() < other.Name(); }
};

// One listed sequence: its shape and the bytes that write it.
struct Listed {
    std::string text;
    Shape shape;
    std::string bytes;
};

const std::map<std::string, char> kControls = {{"BEL", '\a'}, {"BS", '\b'}, {"HT", '\t'}, {"LF", '\n'},
                                               {"VT", '\v'},  {"FF", '\f'}, {"CR", '\r'}, {"SO", '\x0e'},
                                               {"SI", '\x0f'}};

bool IsNumber(const std::string& token) {
    return !token.empty() && token.find_first_not_of("0123456789") == std::string::npos;
}

// Reads one sequence of the list's notation ("CSI ? Ps $ p", "OSC 8 ; Pt BEL").
Listed Read(const std::string& text, bool vt52) {
    std::istringstream in(text);
    std::vector<std::string> tokens;
    for (std::string token; in >> token;) tokens.push_back(token);
    Listed listed{text, {}, {}};
    Shape& shape = listed.shape;
    shape.vt52 = vt52;
    const auto bytesOf = [](const std::string& token) -> std::string {
        if (token == "SP") return " ";
        if (token == "Ps" || token == "Pm") return "1";
        if (token == "Pt") return "x";
        if (token == "BEL") return "\a";
        if (token == "ST") return "\x1b\\";
        return token;
    };
    if (tokens.size() == 1 && kControls.count(tokens[0]) != 0) {
        shape.kind = 'x';
        shape.final = std::string(1, kControls.at(tokens[0]));
        listed.bytes = shape.final;
        return listed;
    }
    const std::string& introducer = tokens.at(0);
    shape.kind = introducer == "ESC" ? 'e' : introducer == "CSI" ? 'c' : introducer == "OSC" ? 'o' : 'd';
    listed.bytes = introducer == "ESC" ? "\x1b" : introducer == "CSI" ? "\x1b[" : introducer == "OSC" ? "\x1b]" : "\x1bP";
    // `ESC ( C`: C stands for a set's final byte (elsewhere, as in the VT52's `ESC C`, for itself).
    const bool anySet = shape.kind == 'e' && tokens.size() == 3 && tokens[2] == "C";
    for (std::size_t i = 1; i < tokens.size(); ++i) listed.bytes += anySet && i == 2 ? "0" : bytesOf(tokens[i]);
    switch (shape.kind) {
        case 'o': shape.param = tokens.at(1); break;  // OSC: the command
        case 'd':                                    // DCS: what comes before its text
            for (std::size_t i = 1; i < tokens.size() && tokens[i] != "Pt" && tokens[i] != "ST"; ++i) {
                shape.intermediates += bytesOf(tokens[i]);
            }
            break;
        case 'e':
            for (std::size_t i = 1; i + 1 < tokens.size(); ++i) shape.intermediates += bytesOf(tokens[i]);
            shape.final = anySet ? "*" : tokens.back();
            break;
        default: {  // CSI: a private marker, the parameters, intermediates, the final byte
            std::size_t i = 1;
            if (tokens[i] == "?" || tokens[i] == ">" || tokens[i] == "<" || tokens[i] == "=") shape.leader = tokens[i++];
            shape.param = "0";  // none: a selector's default
            for (bool first = true; i + 1 < tokens.size() && (IsNumber(tokens[i]) || tokens[i] == "Ps" ||
                                                              tokens[i] == "Pm" || tokens[i] == ";");
                 ++i, first = false) {
                if (first) shape.param = IsNumber(tokens[i]) ? tokens[i] : "*";
            }
            for (; i + 1 < tokens.size(); ++i) shape.intermediates += bytesOf(tokens[i]);
            shape.final = tokens.back();
        }
    }
    return listed;
}

// The sequences of the list: those of its tables' first columns, and the
// modes' rows as their SM and RM (DECSET and DECRST).
std::vector<Listed> ReadList() {
    std::ifstream in(std::string(MARQUELL_SOURCE_DIR) + "/docs/control-sequences.md");
    EXPECT_TRUE(in.good());
    std::vector<Listed> out;
    std::string section;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("## ")) section = line.substr(3);
        if (!line.starts_with("| `")) continue;
        const std::size_t start = line.find('`');
        const bool doubled = line.compare(start, 2, "``") == 0;
        const std::size_t open = start + (doubled ? 2 : 1);
        const std::size_t close = line.find(doubled ? "``" : "`", open);
        std::string text = line.substr(open, close - open);
        text.erase(0, text.find_first_not_of(' '));
        text.erase(text.find_last_not_of(' ') + 1);
        if (section == "Modes") {
            const bool dec = text.starts_with("?");
            for (const char* set : {"h", "l"}) out.push_back(Read("CSI " + std::string(dec ? "? " : "") + text.substr(dec ? 1 : 0) + " " + set, false));
        } else {
            out.push_back(Read(text, section.find("VT52") != std::string::npos));
        }
    }
    return out;
}

// Whether the screen acts on `bytes` (in the VT52 mode when `vt52`).
bool Handles(const std::string& bytes, bool vt52) {
    Screen screen(6, 20, 0);
    screen.SetOutput([](std::string_view) {});
    if (vt52) screen.Write("\x1b[?2l");
    const std::uint64_t before = screen.IgnoredControls();
    screen.Write(bytes);
    return screen.IgnoredControls() == before;
}

// The listed first parameters of each shape (its parameter left out).
using ListedParams = std::map<Shape, std::set<std::string>>;

ListedParams ReadListedParams() {
    ListedParams out;
    for (const Listed& listed : ReadList()) {
        Shape shape = listed.shape;
        shape.param.clear();
        out[shape].insert(listed.shape.param);
    }
    return out;
}

// Whether `shape` (a sequence the walk found acted on) is in the list: its
// shape with its first parameter, or with any ("*"); or with none of those,
// when the list names no number for the shape (the parameter then is a
// count or position the screen takes whatever it is). A set's final byte
// ("*") stands for any.
bool InList(const ListedParams& list, Shape shape) {
    const std::string param = shape.param;
    shape.param.clear();
    auto found = list.find(shape);
    if (found == list.end() && shape.kind == 'e') {
        shape.final = "*";
        found = list.find(shape);
    }
    if (found == list.end()) return false;
    const std::set<std::string>& params = found->second;
    if (params.count("*") != 0 || params.count(param) != 0) return true;
    for (const std::string& listed : params) {
        if (IsNumber(listed) && listed != "0") return false;
    }
    return true;
}

TEST(ControlSequencesList, EverySequenceListedIsActedOn) {
    const std::vector<Listed> list = ReadList();
    ASSERT_GT(list.size(), 100u);
    for (const Listed& listed : list) {
        EXPECT_TRUE(Handles(listed.bytes, listed.shape.vt52)) << listed.text << " (" << listed.shape.Name() << ")";
    }
}

TEST(ControlSequencesList, EverySequenceActedOnIsListed) {
    const ListedParams list = ReadListedParams();
    std::vector<std::string> intermediates = {""};
    for (char c = 0x20; c <= 0x2f; ++c) intermediates.emplace_back(1, c);
    std::vector<std::string> missing;
    const auto check = [&](const Shape& shape, const std::string& bytes) {
        if (Handles(bytes, shape.vt52) && !InList(list, shape)) missing.push_back(shape.Name());
    };
    // The C0 controls, executed (ESC, CAN and SUB are the scanner's own).
    for (int c = 0; c < 0x20; ++c) {
        if (c == 0x1b || c == 0x18 || c == 0x1a) continue;
        check(Shape{'x', "", "", std::string(1, static_cast<char>(c)), "*"}, std::string(1, static_cast<char>(c)));
    }
    // Escape sequences, in the ANSI mode and in the VT52 mode.
    for (const bool vt52 : {false, true}) {
        for (const std::string& inter : intermediates) {
            for (int final = 0x30; final <= 0x7e; ++final) {
                const std::string f(1, static_cast<char>(final));
                // (Those that start a control sequence or a string are the scanner's.)
                if (inter.empty() && std::string_view("PX[]^_").find(f[0]) != std::string_view::npos) continue;
                check(Shape{'e', "", inter, f, "*", vt52}, "\x1b" + inter + f);
            }
        }
    }
    // Control sequences: every private marker, intermediate and final byte,
    // with no parameter and with those the reports answer; the modes apart.
    for (const std::string leader : {"", "?", ">", "<", "="}) {
        for (const std::string& inter : intermediates) {
            for (int final = 0x40; final <= 0x7e; ++final) {
                const std::string f(1, static_cast<char>(final));
                const bool modes = inter.empty() && (leader.empty() || leader == "?") && (f == "h" || f == "l");
                if (modes) continue;
                check(Shape{'c', leader, inter, f, "0"}, "\x1b[" + leader + inter + f);
                for (const std::string param : {"1", "5", "6", "18"}) {
                    check(Shape{'c', leader, inter, f, param}, "\x1b[" + leader + param + inter + f);
                }
            }
        }
    }
    for (const std::string leader : {"", "?"}) {
        for (int mode = 0; mode <= 10000; ++mode) {
            for (const std::string f : {"h", "l"}) {
                check(Shape{'c', leader, "", f, std::to_string(mode)}, "\x1b[" + leader + std::to_string(mode) + f);
            }
        }
    }
    // Operating system commands and device control strings.
    for (int command = 0; command <= 1000; ++command) {
        check(Shape{'o', "", "", "", std::to_string(command)}, "\x1b]" + std::to_string(command) + ";x\a");
    }
    for (const std::string& inter : intermediates) {
        for (int final = 0x40; final <= 0x7e; ++final) {
            const std::string f(1, static_cast<char>(final));
            check(Shape{'d', "", inter + f, "", "*"}, "\x1bP" + inter + f + "x\x1b\\");
        }
    }
    EXPECT_TRUE(missing.empty()) << [&] {
        std::string out = "acted on, not listed:";
        for (const std::string& name : missing) out += "\n  " + name;
        return out;
    }();
}

// The list's shapes are those the walk above reads: a sequence in the list
// that a mistake in its notation made unreadable would pass unseen otherwise.
TEST(ControlSequencesList, TheListReadsAsTheSequencesItNames) {
    const std::map<std::string, std::string> examples = {
        {"CSI Ps ; Ps H", "c [||H] *"},  {"CSI c", "c [||c] 0"},         {"CSI 18 t", "c [||t] 18"},
        {"CSI ? Ps $ p", "c [?|$|p] *"}, {"CSI Ps SP q", "c [| |q] *"},   {"ESC # 8", "e [|#|8] *"},
        {"ESC ( C", "e [|(|*] *"},       {"OSC 8 ; Pt BEL", "o [||] 8"},  {"DCS $ q Pt ST", "d [|$q|] *"},
        {"CSI > q", "c [>||q] 0"},       {"BEL", "x [||\a] *"},          {"CSI Ps \" q", "c [|\"|q] *"},
    };
    for (const auto& [text, name] : examples) EXPECT_EQ(Read(text, false).shape.Name(), name) << text;
}

}  // namespace
}  // namespace terminal
