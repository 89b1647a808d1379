// How a label is shown: control characters visible and on one line, and the
// label isolated so that no bidirectional override inside it reaches past it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/DisplayLabel.h"
#include "platform/core/Text.h"

namespace {

struct LabelCase {
    const char* name;
    std::string label;
    std::string shown;
};

// U+2068 FIRST STRONG ISOLATE ... U+2069 POP DIRECTIONAL ISOLATE.
std::string Isolated(const std::string& inside) { return "\u2068" + inside + "\u2069"; }

}  // namespace

TEST(DisplayLabel, ShowsControlsOnOneLineAndIsolatesTheLabel) {
    const std::vector<LabelCase> cases = {
        {"printable ASCII as it is", "web & <b>db</b> [*]", "web & <b>db</b> [*]"},
        {"empty", "", ""},
        {"C0 controls as their pictures", std::string("a\x01" "b\x1b[31m\a", 9), Isolated("a\u2401b\u241b[31m\u2407")},
        {"NUL and DEL", std::string("n\0d\x7f", 4), Isolated("n\u2400d\u2421")},
        {"line breaks stay on one line", "one\ntwo\r\nthree\tfour", Isolated("one\u240atwo\u240d\u240athree\u2409four")},
        {"line and paragraph separators", "a\u2028b\u2029c", Isolated("a\u2424b\u2424c")},
        {"C1 controls and bytes that are no UTF-8", "a\xc2\x85" "b\xff" "c", Isolated("a\ufffdb\ufffdc")},
        {"an override stays inside", "\u202Egpj.exe", Isolated("\u202Egpj.exe")},
        {"non-ASCII letters", "Zürich مرحبا", Isolated("Zürich مرحبا")},
        {"a stray pop cannot close the label's isolate", "\u2069\u202Eexe", Isolated("\u202Eexe")},
        {"an isolate left open is closed inside", "\u2067abc", Isolated("\u2067abc\u2069")},
        {"balanced isolates are kept", "\u2066a\u2069\u2069b", Isolated("\u2066a\u2069b")},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fw::DisplayLabel(c.label), c.shown);
        EXPECT_TRUE(fw::IsValidUtf8(fw::DisplayLabel(c.label)));
    }
}

namespace {

std::string Repeated(const std::string& piece, std::size_t times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

}  // namespace

// A long label is shown by its beginning, cut between whole grapheme
// clusters to at most the most characters shown, then "…"; the beginning is
// the same for ten megabytes as for a few thousand bytes.
TEST(DisplayLabel, ALongLabelShowsItsBeginningCutBetweenWholeClusters) {
    constexpr std::size_t kMost = fw::kDisplayLabelMostCharacters;
    constexpr std::size_t kHuge = 10'000'000;
    const std::string flag = "\U0001F1EB\U0001F1F7";                   // two regional indicators
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";  // five characters, one cluster
    const std::vector<LabelCase> cases = {
        {"ASCII of the most characters, as it is", std::string(kMost, 'x'), std::string(kMost, 'x')},
        {"one more is cut", std::string(kMost + 1, 'x'), Isolated(std::string(kMost, 'x') + "…")},
        {"ten megabytes of ASCII", std::string(kHuge, 'x'), Isolated(std::string(kMost, 'x') + "…")},
        {"two-byte characters", Repeated("é", kHuge / 2), Isolated(Repeated("é", kMost) + "…")},
        {"astral characters within the most, whole", Repeated("😀", kMost), Isolated(Repeated("😀", kMost))},
        {"astral characters", Repeated("😀", kHuge / 4), Isolated(Repeated("😀", kMost) + "…")},
        {"flags keep their pairs", "x" + Repeated(flag, kHuge / 8), Isolated("x" + Repeated(flag, (kMost - 1) / 2) + "…")},
        {"accents stay on their letters", "x" + Repeated("e\u0301", kHuge / 3),
         Isolated("x" + Repeated("e\u0301", (kMost - 1) / 2) + "…")},
        {"joined emoji stay whole", Repeated(family, kHuge / 18), Isolated(Repeated(family, kMost / 5) + "…")},
        {"one cluster longer than the most", "a" + Repeated("\u0301", kHuge / 2), Isolated("…")},
        {"controls as their pictures", std::string(kHuge, '\x01'), Isolated(Repeated("\u2401", kMost) + "…")},
        {"an isolate open at the cut is closed before the ellipsis", "\u2067" + std::string(kHuge, 'x'),
         Isolated("\u2067" + std::string(kMost - 1, 'x') + "\u2069…")},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = fw::DisplayLabel(c.label);
        EXPECT_EQ(shown, c.shown);
        EXPECT_TRUE(fw::IsValidUtf8(shown));
        // Only the beginning is read: the label cut to a few thousand bytes shows the same.
        if (c.label.size() > 8 * kMost) {
            EXPECT_EQ(fw::DisplayLabel(std::string_view(c.label).substr(0, 8 * kMost)), shown);
        }
    }
}

// A command line: each value isolated as a label, so that nothing inside
// one value (here in a quoted forwarding argument) reorders the login and
// address after it, nor the value itself; quotes and backslashes keep
// blanks in a word.
TEST(DisplayCommandLine, IsolatesEachValueOfTheLineAndShowsItsFormattingCharacters) {
    // An override, embedding, isolate or pop, a mark and a zero-width
    // character show as U+FFFD: none hides in a value (an address that reads
    // "host.example") and none reorders what is drawn, which reads in the
    // order that runs.
    const std::string r = "\ufffd";
    const std::vector<LabelCase> cases = {
        {"printable ASCII as it is", "ssh -p 2222 joe@server1", "ssh -p 2222 joe@server1"},
        {"an override shown", "ssh -L '80\u202Egpj.exe:localhost:80' user@127.0.0.1",
         "ssh -L " + Isolated("'80" + r + "gpj.exe:localhost:80'") + " user@127.0.0.1"},
        {"an override inside an address", "ssh ho\u202Est.example", "ssh " + Isolated("ho" + r + "st.example")},
        {"a zero-width space inside a login", "ssh 'ro\u200Bot'@host", "ssh " + Isolated("'ro" + r + "ot'") + "@host"},
        {"a quoted blank keeps the value whole", "ftp 'a b\u202Ec'@host", "ftp " + Isolated("'a b" + r + "c'") + "@host"},
        {"a quote written '\\'' inside a word", "ssh 'it'\\''s \u202Ex' host",
         "ssh " + Isolated("'it'\\''s " + r + "x'") + " host"},
        {"a backslashed blank", "cat a\\ \u202Eb c", "cat " + Isolated("a\\ " + r + "b") + " c"},
        {"blanks kept", "  x  \u202Ey ", "  x  " + Isolated(r + "y") + " "},
        {"a quote left open runs to the end", "echo '\u202Ea b", "echo " + Isolated("'" + r + "a b")},
        {"controls shown", "echo a\u202E\x01", "echo " + Isolated("a" + r + "\u2401")},
        {"bytes that are no UTF-8", "x \xff y", "x " + Isolated("\ufffd") + " y"},
        // A stored command: the override no longer turns "b;" into ";b".
        {"a custom command", "/tmp/cc-rlo-a\u202Eb; exit", Isolated("/tmp/cc-rlo-a" + r + "b;") + " exit"},
        // Marks no longer turn a value right to left ("one ;two").
        {"marks in a command", "echo \u200Fone \u061Ctwo; exit",
         "echo " + Isolated(r + "one") + " " + Isolated(r + "two;") + " exit"},
        // Each value of a word by itself: the login, the address, each
        // forwarding cell (joined by "@" and ":"), so that a right-to-left
        // value does not pull the ports around it into its order.
        {"each value inside its word", "ssh -L 22:'\u05E9\u05E8\u05EA':80 'jo\u202Ee'@host",
         "ssh -L 22:" + Isolated("'\u05E9\u05E8\u05EA'") + ":80 " + Isolated("'jo" + r + "e'") + "@host"},
        {"embeddings, isolates and their pops", "echo 'a\u202Bb\u202Cc\u2067d\u2069\u2069'",
         "echo " + Isolated("'a" + r + "b" + r + "c" + r + "d" + r + r + "'")},
    };
    for (const LabelCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fw::DisplayCommandLine(c.label), c.shown);
        EXPECT_TRUE(fw::IsValidUtf8(fw::DisplayCommandLine(c.label)));
    }
}
