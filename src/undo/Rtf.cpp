/*
 * Converts a QTextDocument to RTF text and back, keeping paragraph alignment and a run's font,
 * size, bold, italic, underline and colours. Writing walks blocks and fragments once, collecting
 * fonts and colours in tables as runs refer to them. Reading makes one pass over the bytes with a
 * stack of group styles and gathers paragraphs of formatted runs; only when the whole text has
 * parsed are these put into the document. Malformed input ends the parse with an internal
 * exception that Read turns into false and a message. The size and count limits apply while
 * parsing, before any document is changed.
 */
#include "undo/Rtf.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

namespace undo::rtf {

namespace {

// The character that marks an embedded object's place in a document.
constexpr char16_t kObjectPlace = 0xFFFC;

// --- Writing -------------------------------------------------------------------

void AppendUnit(std::string& out, char16_t unit) {
    // \u takes a signed 16-bit number.
    const int value = unit > 0x7FFF ? int(unit) - 0x10000 : int(unit);
    out += "\\u" + std::to_string(value) + "?";
}

// Text of a run or a font name: RTF's special characters escaped, everything
// outside printable ASCII as \uN.
void AppendText(std::string& out, const QString& text, bool fontName) {
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        switch (unit) {
            case u'\\':
                out += "\\\\";
                break;
            case u'{':
                out += "\\{";
                break;
            case u'}':
                out += "\\}";
                break;
            case u'\t':
                out += "\\tab ";
                break;
            case 0x2028:
                out += "\\line ";
                break;
            case kObjectPlace:  // no text
                break;
            case u';':
                // A bare semicolon would end the entry in the font table, so inside a name it is
                // written as a hex escape, which the reader adds to the name instead of treating
                // it as the end.
                out += fontName ? "\\'3b" : ";";
                break;
            default:
                if (unit >= 0x20 && unit < 0x7F) {
                    out.push_back(static_cast<char>(unit));
                } else {
                    AppendUnit(out, unit);
                }
        }
    }
}

// Only the first family is kept. An empty result makes Run leave out \f, and the text then reads
// back with no family set.
QString FamilyOf(const QTextCharFormat& format) {
    const QStringList families = format.property(QTextFormat::FontFamilies).toStringList();
    return families.isEmpty() ? QString() : families.front();
}

// Gives nullopt for a brush that is unset or NoBrush, so that no colour word is written and the
// colour stays automatic when read back.
std::optional<QColor> BrushColour(const QTextCharFormat& format, QTextFormat::Property property) {
    if (!format.hasProperty(property)) return std::nullopt;
    const QBrush brush = format.brushProperty(property);
    if (brush.style() == Qt::NoBrush) return std::nullopt;
    return brush.color();
}

// Serves one document: the tables start empty and their indexes are already written into the body,
// so entries may be appended but not reordered or removed.
class Writer {
public:
    std::string Document(const QTextDocument& document) {
        // The body is built first because the tables, which must stand before it in the output,
        // are complete only after the last run has been written.
        std::string body;
        bool first = true;
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            // \par separates paragraphs and does not end them: three blocks give two \par words,
            // and the reader, which starts with one paragraph, gets three again.
            if (!first) body += "\\par\n";
            first = false;
            // \pard resets the alignment carried over from the paragraph before; the alignment
            // word that follows then sets this block's own.
            body += "\\pard";
            const Qt::Alignment alignment = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
            if (alignment & Qt::AlignHCenter) {
                body += "\\qc";
            } else if (alignment & Qt::AlignJustify) {
                body += "\\qj";
            } else if (alignment & Qt::AlignRight) {
                body += "\\qr";
            } else {
                body += "\\ql";
            }
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid()) continue;
                Run(body, fragment.charFormat(), fragment.text());
            }
        }
        std::string out = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0{\\fonttbl";
        for (std::size_t i = 0; i < fonts_.size(); ++i) {
            out += "{\\f" + std::to_string(i) + "\\fnil ";
            AppendText(out, fonts_[i], true);
            out += ";}";
        }
        // The semicolon straight after \colortbl is the empty entry 0, the automatic colour, which
        // is why ColourIndex counts from 1.
        out += "}\n{\\colortbl;";
        for (const QColor& colour : colours_) {
            out += "\\red" + std::to_string(colour.red()) + "\\green" + std::to_string(colour.green()) + "\\blue" +
                   std::to_string(colour.blue()) + ";";
        }
        out += "}\n";
        out += body;
        out += "}";
        return out;
    }

private:
    void Run(std::string& out, const QTextCharFormat& format, const QString& text) {
        // \plain clears what the previous run set, so a run names only the properties it has and
        // needs no words to switch others off.
        out += "\\plain";
        const QString family = FamilyOf(format);
        if (!family.isEmpty()) out += "\\f" + std::to_string(FontIndex(family));
        if (format.hasProperty(QTextFormat::FontPointSize) && format.fontPointSize() > 0) {
            // RTF sizes are in half points: 10.5 pt becomes \fs21. The lower bound of 1 keeps a
            // tiny size from rounding to \fs0, which the reader takes as no size; the upper bound
            // is the one the reader enforces.
            const long halfPoints = std::clamp(std::lround(format.fontPointSize() * 2), 1L, long(kMaxHalfPoints));
            out += "\\fs" + std::to_string(halfPoints);
        }
        // Weights from DemiBold upwards all become \b and come back as Bold; lighter weights are
        // not recorded.
        if (format.fontWeight() >= QFont::DemiBold) out += "\\b";
        if (format.fontItalic()) out += "\\i";
        if (format.fontUnderline()) out += "\\ul";
        if (const auto colour = BrushColour(format, QTextFormat::ForegroundBrush))
            out += "\\cf" + std::to_string(ColourIndex(*colour));
        if (const auto colour = BrushColour(format, QTextFormat::BackgroundBrush))
            out += "\\cb" + std::to_string(ColourIndex(*colour));
        // This space ends the last control word. Without it, text "7" after \fs24 would read as
        // \fs247. The reader drops exactly one space, so a run that itself begins with a space
        // keeps it.
        out += ' ';
        AppendText(out, text, false);
    }

    // Numbers fonts by first use, from 0, matching the \f numbers that Document writes into the
    // font table.
    std::size_t FontIndex(const QString& family) {
        const auto found = std::find(fonts_.begin(), fonts_.end(), family);
        if (found != fonts_.end()) return static_cast<std::size_t>(found - fonts_.begin());
        fonts_.push_back(family);
        return fonts_.size() - 1;
    }

    // Index in the colour table; entry 0 is "automatic".
    std::size_t ColourIndex(const QColor& colour) {
        // Alpha is masked off because the table holds only red, green and blue; colours that
        // differ in transparency alone share an entry.
        const QRgb rgb = colour.rgb() & 0xFFFFFF;
        for (std::size_t i = 0; i < colours_.size(); ++i) {
            if ((colours_[i].rgb() & 0xFFFFFF) == rgb) return i + 1;
        }
        // The size after the append is the new index, as the automatic entry comes first: the
        // first colour gets 1. Setting the alpha bits stores it opaque.
        colours_.push_back(QColor::fromRgb(rgb | 0xFF000000u));
        return colours_.size();
    }

    std::vector<QString> fonts_;
    std::vector<QColor> colours_;
};

// --- Reading -------------------------------------------------------------------

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Abandons the parse from any depth. Read catches Failure and no other exception type.
[[noreturn]] void Fail(const std::string& reason) { throw Failure(reason); }

// Says where a group's characters go: into runs, a font name, the colour table (where only the
// semicolon counts) or nowhere.
enum class Destination { Text, FontTable, ColourTable, Skip };

struct Style {
    Destination destination = Destination::Text;
    int font = -1;  // font table number, -1 none
    int halfPoints = -1;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int foreground = 0;  // colour table index, 0 automatic
    int background = 0;
    int fallbackCount = 1;  // \uc
    int alignment = 0;      // 0 left, 1 centre, 2 right, 3 justified

    void ResetCharacter() {
        font = -1;
        halfPoints = -1;
        bold = italic = underline = false;
        foreground = background = 0;
    }
};

struct Run {
    QString text;
    QTextCharFormat format;
};

// Holds its own alignment because the group that set it may close before the paragraph ends.
struct Paragraph {
    int alignment = 0;
    std::vector<Run> runs;
};

// Code page 1252's characters for the bytes 0x80 .. 0x9F (others are Latin-1).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// The table starts at byte 0x80, so 0x85 takes entry 5, U+2026. Bytes without a character there
// become U+FFFD and do not fail the parse.
char16_t FromCp1252(unsigned char byte) {
    if (byte >= 0x80 && byte <= 0x9F) return kCp1252High[byte - 0x80];
    return byte;
}

// The match is exact. A word missing from the list is merely ignored and its group's text is kept:
// fldinst is listed and fldrslt is not, so a field's result stays while its instruction is
// dropped.
bool IsSkippedDestination(std::string_view word) {
    static constexpr std::string_view kSkipped[] = {
        "info",      "stylesheet",  "pict",     "header",   "headerl",    "headerr",
        "headerf",   "footer",      "footerl",  "footerr",  "footerf",    "footnote",
        "fldinst",   "object",      "listtable", "listoverridetable", "rsidtbl", "generator",
        "xmlnstbl",  "themedata",   "colorschememapping", "latentstyles", "datastore",
        "filetbl",   "revtbl",      "annotation", "atnid",  "atnauthor",  "expandedcolortbl",
    };
    return std::find(std::begin(kSkipped), std::end(kSkipped), word) != std::end(kSkipped);
}

// The character a control word stands for (\\line, \\tab, \\emdash, ...).
std::optional<char16_t> CharacterWord(std::string_view word) {
    static constexpr struct {
        std::string_view word;
        char16_t character;
    } kWords[] = {
        {"line", 0x2028},   {"tab", u'\t'},      {"emdash", 0x2014},    {"endash", 0x2013},     {"bullet", 0x2022},
        {"lquote", 0x2018}, {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D},
    };
    for (const auto& entry : kWords) {
        if (entry.word == word) return entry.character;
    }
    return std::nullopt;
}

// Works for a single Parse call, which uses up the position and moves the paragraphs out. The
// input is only viewed, so its bytes must outlive the reader.
class Reader {
public:
    explicit Reader(std::string_view in) : in_(in) {}

    std::vector<Paragraph> Parse() {
        if (in_.size() > kMaxRtfSize) Fail("the text is larger than " + std::to_string(kMaxRtfSize) + " bytes");
        // This check also ensures that the first byte opens a group, so the style stack has an
        // entry before any word or character is handled.
        if (in_.substr(0, 5) != "{\\rtf") Fail("the text does not begin with {\\rtf");
        // One paragraph exists from the start, so paragraphs_.back() is valid before any \par and
        // an empty document yields one empty paragraph.
        paragraphs_.emplace_back();
        bool ended = false;
        while (pos_ < in_.size()) {
            const char c = in_[pos_];
            if (c == '{') {
                ++pos_;
                skip_ = 0;
                if (static_cast<int>(stack_.size()) >= kMaxGroupDepth)
                    Fail("groups are nested deeper than " + std::to_string(kMaxGroupDepth));
                stack_.push_back(stack_.empty() ? Style{} : stack_.back());
            } else if (c == '}') {
                ++pos_;
                skip_ = 0;
                if (stack_.empty()) Fail("a closing brace without its group");
                CloseGroup();
                if (stack_.empty()) {
                    // The brace that closes the outermost group ends the document; what follows is
                    // only checked for stray text.
                    ended = true;
                    break;
                }
            } else if (stack_.empty()) {
                Fail("text outside the document's group");
            } else if (c == '\\') {
                ++pos_;
                ControlWord();
            } else {
                ++pos_;
                // Raw line breaks only lay out the source, like the one written after \par. They
                // are not text and do not use up a fallback character.
                if (c == '\r' || c == '\n') continue;
                Character(FromCp1252(static_cast<unsigned char>(c)), true, true);
            }
        }
        if (!ended) Fail("the text ends inside a group (truncated)");
        // Blanks, line breaks and zero bytes may trail the document; any other byte is an error.
        for (; pos_ < in_.size(); ++pos_) {
            const char c = in_[pos_];
            if (c != ' ' && c != '\r' && c != '\n' && c != '\t' && c != '\0') Fail("text after the end of the document");
        }
        return std::move(paragraphs_);
    }

private:
    Style& Current() { return stack_.back(); }

    void CloseGroup() {
        // Read before the pop, since afterwards Current() is the parent's style, or nothing at all
        // for the outermost group.
        const Destination closing = Current().destination;
        stack_.pop_back();
        // A font table entry without its ";" still names its font.
        if (closing == Destination::FontTable) EndFontEntry();
    }

    void EndFontEntry() {
        // With no entry open there is nothing to store, so the closing brace after "Arial;" does
        // no harm: the semicolon has already ended that entry.
        if (pendingFont_ < 0) return;
        // Only a new number counts towards the limit; defining an existing number again replaces
        // its name.
        if (fonts_.size() >= static_cast<std::size_t>(kMaxTableEntries) && !fonts_.count(pendingFont_))
            Fail("the font table has more than " + std::to_string(kMaxTableEntries) + " fonts");
        fonts_[pendingFont_] = pendingName_.trimmed();
        pendingFont_ = -1;
        pendingName_.clear();
    }

    void EndColourEntry() {
        if (colours_.size() >= static_cast<std::size_t>(kMaxTableEntries))
            Fail("the colour table has more than " + std::to_string(kMaxTableEntries) + " colours");
        // An entry without any component is automatic. For ";\red255;" entry 0 is nullopt and
        // entry 1 is (255, 0, 0), as components left out stay 0.
        colours_.push_back(colourSet_ ? std::optional<QColor>(QColor(red_, green_, blue_)) : std::nullopt);
        red_ = green_ = blue_ = 0;
        colourSet_ = false;
    }

    // One character of text (or of a font name) in the current destination.
    // `plain`: written as itself (a ";" ends a table entry only then).
    void Character(char16_t unit, bool countsAsFallback, bool plain = false) {
        if (countsAsFallback && skip_ > 0) {
            --skip_;
            return;
        }
        // An object's place holds no text here (the writer writes none).
        if (unit == kObjectPlace) return;
        switch (Current().destination) {
            case Destination::Skip:
                return;
            case Destination::FontTable:
                // A semicolon written as an escape arrives with `plain` false and joins the name,
                // so a family name may contain one.
                if (unit == u';' && plain) {
                    EndFontEntry();
                } else if (pendingFont_ >= 0) {
                    if (pendingName_.size() >= 1024) Fail("a font name is longer than 1024 characters");
                    pendingName_.append(QChar(unit));
                }
                return;
            case Destination::ColourTable:
                if (unit == u';' && plain) EndColourEntry();
                return;
            case Destination::Text:
                AppendToRun(unit);
                return;
        }
    }

    // Sets only what the style states, leaving the rest to the document's defaults. Equal styles
    // give equal formats, which lets AppendToRun extend a run.
    QTextCharFormat FormatOf(const Style& style) const {
        QTextCharFormat format;
        if (style.font >= 0) {
            // at() finds the entry because \f is accepted in text only for a defined number and
            // fonts are not removed from the map.
            const QString& family = fonts_.at(style.font);
            if (!family.isEmpty()) format.setFontFamilies(QStringList{family});
        }
        if (style.halfPoints > 0) format.setFontPointSize(style.halfPoints / 2.0);
        if (style.bold) format.setFontWeight(QFont::Bold);
        if (style.italic) format.setFontItalic(true);
        if (style.underline) format.setFontUnderline(true);
        // TableIndex has checked the index and the table only grows, so the access stays in range.
        // An automatic entry leaves the colour unset.
        if (style.foreground > 0 && colours_[style.foreground]) format.setForeground(*colours_[style.foreground]);
        if (style.background > 0 && colours_[style.background]) format.setBackground(*colours_[style.background]);
        return format;
    }

    void AppendToRun(char16_t unit) {
        Paragraph& paragraph = paragraphs_.back();
        const QTextCharFormat format = FormatOf(Current());
        // A run starts only where the format changes, not at each group: {\b a}{\b b} gives the
        // single run "ab".
        if (paragraph.runs.empty() || paragraph.runs.back().format != format) paragraph.runs.push_back({{}, format});
        paragraph.runs.back().text.append(QChar(unit));
    }

    // Sets the open paragraph and also the group's style, which later \par words copy. In {\qc
    // a}\par b the first paragraph stays centred, while the second takes the outer group's left
    // alignment.
    void SetAlignment(Style& style, int alignment) {
        style.alignment = alignment;
        paragraphs_.back().alignment = alignment;
    }

    // A control word or symbol, after its backslash.
    void ControlWord() {
        if (pos_ >= in_.size()) Fail("the text ends after a backslash");
        const char c = in_[pos_];
        // A backslash before anything but a letter forms a symbol of that one character, with no
        // numeric parameter or delimiting space.
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos_;
            Symbol(c);
            return;
        }
        const std::size_t start = pos_;
        while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_]))) {
            if (pos_ - start >= 32) Fail("a control word is longer than 32 letters");
            ++pos_;
        }
        const std::string_view word = in_.substr(start, pos_ - start);
        // Kept apart from 0 when absent, because \b switches bold on and \b0 switches it off.
        std::optional<std::int64_t> parameter;
        if (pos_ < in_.size() && (in_[pos_] == '-' || std::isdigit(static_cast<unsigned char>(in_[pos_])))) {
            bool negative = false;
            if (in_[pos_] == '-') {
                negative = true;
                ++pos_;
            }
            const std::size_t digitsStart = pos_;
            std::int64_t value = 0;
            while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_]))) {
                // Ten digits at most keep the value far inside 64 bits, so the range check below
                // sees the true number and not an overflowed one.
                if (pos_ - digitsStart >= 10) Fail("the parameter of \\" + std::string(word) + " has too many digits");
                value = value * 10 + (in_[pos_] - '0');
                ++pos_;
            }
            if (pos_ == digitsStart) Fail("\\" + std::string(word) + "- without a number");
            if (negative) value = -value;
            if (value < INT32_MIN || value > INT32_MAX)
                Fail("the parameter of \\" + std::string(word) + " is out of range");
            parameter = value;
        }
        // One space after a word is its delimiter and belongs to it; a second space is text.
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;
        Word(word, parameter);
    }

    void Symbol(char c) {
        switch (c) {
            case '\\':
            case '{':
            case '}':
                Character(static_cast<char16_t>(c), true);
                return;
            case '~':
                Character(0x00A0, true);
                return;
            case '_':
                Character(0x2011, true);
                return;
            case '\'': {
                if (pos_ + 2 > in_.size()) Fail("the text ends inside \\'hh");
                const auto hex = [](char h) -> int {
                    if (h >= '0' && h <= '9') return h - '0';
                    if (h >= 'a' && h <= 'f') return h - 'a' + 10;
                    if (h >= 'A' && h <= 'F') return h - 'A' + 10;
                    return -1;
                };
                const int high = hex(in_[pos_]);
                const int low = hex(in_[pos_ + 1]);
                if (high < 0 || low < 0) Fail("\\' is not followed by two hexadecimal digits");
                pos_ += 2;
                Character(FromCp1252(static_cast<unsigned char>(high * 16 + low)), true);
                return;
            }
            case '*':
                // Only remembered here; the next control word takes the mark and clears it.
                starred_ = true;
                return;
            case '\r':
            case '\n':
                // A backslash at the end of a source line means \par.
                Word("par", std::nullopt);
                return;
            default:
                // \- (optional hyphen), \: and the rest carry no text.
                if (skip_ > 0) --skip_;
                return;
        }
    }

    static bool On(const std::optional<std::int64_t>& parameter) { return !parameter || *parameter != 0; }

    // Index 0 is accepted even without a colour table. Others must be below `count`: with 3
    // entries, 1 and 2 are valid. The table must therefore come before the text that uses it.
    int TableIndex(std::string_view word, const std::optional<std::int64_t>& parameter, std::size_t count) {
        const std::int64_t index = parameter.value_or(0);
        if (index < 0 || (index > 0 && static_cast<std::size_t>(index) >= count))
            Fail("\\" + std::string(word) + std::to_string(index) + " names a colour the colour table does not define");
        return static_cast<int>(index);
    }

    void Word(std::string_view word, const std::optional<std::int64_t>& parameter) {
        const bool starred = starred_;
        starred_ = false;
        Style& style = Current();
        // Comes before the skip tests because the raw bytes must be jumped over even in a fallback
        // or a skipped group; a brace among them would otherwise upset the nesting. Comparing with
        // the bytes left avoids overflow in the position.
        if (word == "bin") {
            const std::int64_t length = parameter.value_or(0);
            if (length < 0 || static_cast<std::uint64_t>(length) > in_.size() - pos_)
                Fail("\\bin" + std::to_string(length) + " reaches beyond the end of the text");
            pos_ += static_cast<std::size_t>(length);
            if (skip_ > 0) --skip_;
            return;
        }
        if (skip_ > 0 && word != "u") {
            --skip_;
            return;
        }
        // A starred word drops its group whether the word is known or not. The mark sits in the
        // group's style, so nested groups inherit it and it ends at the closing brace.
        if (starred || IsSkippedDestination(word)) {
            style.destination = Destination::Skip;
            return;
        }
        if (style.destination == Destination::Skip) return;
        if (word == "fonttbl") {
            style.destination = Destination::FontTable;
        } else if (word == "colortbl") {
            style.destination = Destination::ColourTable;
        } else if (word == "f") {
            const std::int64_t number = parameter.value_or(0);
            if (number < 0 || number > 32767) Fail("the font number " + std::to_string(number) + " is out of range");
            // In the font table \f closes the entry before it and opens a new one; in text it
            // selects a font that must already be defined. In the colour table it has no effect.
            if (style.destination == Destination::FontTable) {
                EndFontEntry();
                pendingFont_ = static_cast<int>(number);
            } else if (style.destination == Destination::Text) {
                if (!fonts_.count(static_cast<int>(number)))
                    Fail("\\f" + std::to_string(number) + " names a font the font table does not define");
                style.font = static_cast<int>(number);
            }
        } else if (style.destination == Destination::ColourTable) {
            if (word == "red" || word == "green" || word == "blue") {
                const std::int64_t value = parameter.value_or(0);
                if (value < 0 || value > 255) Fail("a colour component is outside 0 .. 255");
                (word == "red" ? red_ : word == "green" ? green_ : blue_) = static_cast<int>(value);
                colourSet_ = true;
            }
        } else if (word == "u") {
            std::int64_t value = parameter.value_or(0);
            if (value < -32768 || value > 65535) Fail("\\u" + std::to_string(value) + " is out of range");
            // Undoes the signed form: -255 + 65536 = 65281, U+FF01. Values up to 65535 written
            // unsigned are accepted too.
            if (value < 0) value += 65536;
            skip_ = 0;
            Character(static_cast<char16_t>(value), false);
            skip_ = style.fallbackCount;
        } else if (word == "uc") {
            const std::int64_t count = parameter.value_or(1);
            if (count < 0 || count > 16) Fail("\\uc" + std::to_string(count) + " is out of range");
            style.fallbackCount = static_cast<int>(count);
        } else if (const std::optional<char16_t> character = CharacterWord(word)) {
            // In the text and in a font name alike (the writer writes both the same way).
            Character(*character, false);
        } else if (style.destination != Destination::Text) {
            // Formatting words inside the font table stop here and so do not alter the style.
            return;
        } else if (word == "par") {
            if (paragraphs_.size() >= kMaxRtfSize) Fail("too many paragraphs");
            paragraphs_.emplace_back();
            // The new paragraph keeps the current alignment until \pard or an alignment word
            // changes it.
            paragraphs_.back().alignment = style.alignment;
        } else if (word == "pard" || word == "ql") {
            SetAlignment(style, 0);
        } else if (word == "qc") {
            SetAlignment(style, 1);
        } else if (word == "qr") {
            SetAlignment(style, 2);
        } else if (word == "qj") {
            SetAlignment(style, 3);
        } else if (word == "plain") {
            style.ResetCharacter();
        } else if (word == "fs") {
            const std::int64_t halfPoints = parameter.value_or(24);
            if (halfPoints < 0 || halfPoints > kMaxHalfPoints)
                Fail("\\fs" + std::to_string(halfPoints) + " is out of range");
            // A bare \fs means 24 half points, 12 pt. \fs0 removes the size and leaves it to the
            // document's default.
            style.halfPoints = halfPoints == 0 ? -1 : static_cast<int>(halfPoints);
        } else if (word == "b") {
            style.bold = On(parameter);
        } else if (word == "i") {
            style.italic = On(parameter);
        } else if (word == "ulnone") {
            style.underline = false;
        } else if (word == "ul" || word == "uld" || word == "uldb" || word == "ulw" || word == "uldash" ||
                   word == "ulth" || word == "ulwave") {
            // The different underline styles all become one plain underline, and a parameter of 0
            // switches each of them off.
            style.underline = On(parameter);
        } else if (word == "cf") {
            style.foreground = TableIndex(word, parameter, colours_.size());
        } else if (word == "cb" || word == "highlight") {
            style.background = TableIndex(word, parameter, colours_.size());
        }
        // Every other word (\rtf, \ansi, \deff, paragraph spacing, ...) carries
        // nothing kept here.
    }

    std::string_view in_;
    std::size_t pos_ = 0;
    std::vector<Style> stack_;
    std::vector<Paragraph> paragraphs_;
    int skip_ = 0;  // fallback characters of the last \u still to pass over
    bool starred_ = false;
    std::map<int, QString> fonts_;
    // -1 while no font entry is open; name characters arriving then are dropped.
    int pendingFont_ = -1;
    QString pendingName_;
    std::vector<std::optional<QColor>> colours_;  // entry i is \cfI; nullopt: automatic
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colourSet_ = false;
};

Qt::Alignment AlignmentOf(int code) {
    switch (code) {
        case 1:
            return Qt::AlignHCenter;
        case 2:
            return Qt::AlignRight;
        case 3:
            return Qt::AlignJustify;
        default:
            return Qt::AlignLeft;
    }
}

// Lone UTF-16 halves (an \u pair cut apart) become U+FFFD.
void MendSurrogates(QString& text) {
    // Works on one run at a time, so a pair whose halves lie in runs of different format counts as
    // two lone halves. A proper pair is stepped over whole.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
        } else if (ch.isSurrogate()) {
            text[i] = QChar(QChar::ReplacementCharacter);
        }
    }
}

// Replaces the document's whole content. The edit block joins the removal and all insertions into
// one edit for the document's own undo history.
void Build(std::vector<Paragraph>& paragraphs, QTextDocument& document) {
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    bool first = true;
    for (Paragraph& paragraph : paragraphs) {
        QTextBlockFormat blockFormat;
        // Left alignment is not set explicitly, so such paragraphs keep the default block format.
        if (paragraph.alignment != 0) blockFormat.setAlignment(AlignmentOf(paragraph.alignment));
        if (first) {
            // Removing everything still leaves one block. The first paragraph reuses it, with old
            // formats cleared, since inserting a block here would leave an empty paragraph at the
            // top.
            cursor.setBlockFormat(blockFormat);
            cursor.setBlockCharFormat(QTextCharFormat());
            cursor.setCharFormat(QTextCharFormat());
            first = false;
        } else {
            cursor.insertBlock(blockFormat, QTextCharFormat());
        }
        for (Run& run : paragraph.runs) {
            MendSurrogates(run.text);
            cursor.insertText(run.text, run.format);
        }
    }
    cursor.endEditBlock();
}

}  // namespace

std::string Write(const QTextDocument& document) { return Writer().Document(document); }

// On failure returns false and leaves `document` untouched, because Build runs only after a
// complete parse. `error` may be null; otherwise it receives the reason, or is emptied on success.
bool Read(std::string_view rtf, QTextDocument& document, std::string* error) {
    std::vector<Paragraph> paragraphs;
    try {
        paragraphs = Reader(rtf).Parse();
    } catch (const Failure& failure) {
        if (error != nullptr) *error = failure.what();
        return false;
    }
    Build(paragraphs, document);
    if (error != nullptr) error->clear();
    return true;
}

}  // namespace undo::rtf
