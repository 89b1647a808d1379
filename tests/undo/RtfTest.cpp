/*
 * Checks the RTF writer and reader against each other by writing a document, reading the result
 * into a second one and comparing the two. Runs flattens a document into comparable values, so
 * differences in text, character format or alignment all show. Hand-written RTF covers forms the
 * writer need not produce, and malformed input must be refused with an error and leave the target
 * document as it was. Both the bridge functions and the underlying undo::rtf::Read and Write are
 * used; Read also reports why it failed.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <string>
#include <vector>

#include "undo/Rtf.h"
#include "undo/RtfBridge.h"

namespace {

// One run of a document with the attributes RTF carries, as comparable text.
struct RunInfo {
    std::string text;
    std::string family;
    // Zero means that the run sets no point size of its own.
    double size = 0;
    bool bold = false, italic = false, underline = false;
    QRgb foreground = 0, background = 0;
    // These flags tell a colour that was set from one that was not; when a flag is false its
    // colour value stays 0.
    bool hasForeground = false, hasBackground = false;
    int alignment = 0;
    // Compares every member, so a field added later takes part by itself. Sizes are compared
    // exactly, without tolerance.
    bool operator==(const RunInfo&) const = default;
};

// Lets a failed comparison print readable runs. The hexadecimal mode stays on once set, so it is
// switched back before the alignment is printed.
std::ostream& operator<<(std::ostream& out, const RunInfo& r) {
    return out << "{\"" << r.text << "\" " << r.family << " " << r.size << (r.bold ? " b" : "") << (r.italic ? " i" : "")
               << (r.underline ? " u" : "") << " fg" << r.hasForeground << ":" << std::hex << r.foreground << " bg"
               << r.hasBackground << ":" << r.background << std::dec << " align " << r.alignment << "}";
}

// Every fragment of every block; an empty block gives one run with no text.
std::vector<RunInfo> Runs(const QTextDocument& document) {
    std::vector<RunInfo> runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // The mask removes the vertical alignment bits, leaving the horizontal part that a
        // paragraph in RTF carries.
        const int alignment = static_cast<int>(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask);
        bool any = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            RunInfo r;
            r.text = fragment.text().toStdString();
            // Reads the property and not the resolved font, so a run that names no family gives an
            // empty string instead of the document's default. The same holds for the size below.
            const QStringList families = f.property(QTextFormat::FontFamilies).toStringList();
            r.family = families.isEmpty() ? "" : families.front().toStdString();
            r.size = f.hasProperty(QTextFormat::FontPointSize) ? f.fontPointSize() : 0;
            // Reduces Qt's range of weights to on or off, since RTF's bold is a simple switch.
            r.bold = f.fontWeight() >= QFont::DemiBold;
            r.italic = f.fontItalic();
            r.underline = f.fontUnderline();
            r.hasForeground = f.hasProperty(QTextFormat::ForegroundBrush);
            r.foreground = r.hasForeground ? f.foreground().color().rgb() : 0;
            r.hasBackground = f.hasProperty(QTextFormat::BackgroundBrush);
            r.background = r.hasBackground ? f.background().color().rgb() : 0;
            r.alignment = alignment;
            runs.push_back(r);
            any = true;
        }
        if (!any) {
            RunInfo empty;
            empty.alignment = alignment;
            runs.push_back(empty);
        }
    }
    return runs;
}

// Starts from a blank format, so the result sets just the properties the callback names. The
// parameter is a plain function pointer, so the lambdas passed in cannot capture anything.
QTextCharFormat Format(void (*set)(QTextCharFormat&)) {
    QTextCharFormat f;
    set(f);
    return f;
}

// A document that uses every attribute the RTF form carries.
void FillEveryAttribute(QTextDocument& document) {
    QTextCursor c(&document);
    // Braces and the backslash are RTF syntax, so the writer has to escape them.
    c.insertText("Plain, {braces} and \\ backslash; ", QTextCharFormat());
    c.insertText("bold ", Format([](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); }));
    c.insertText("italic ", Format([](QTextCharFormat& f) { f.setFontItalic(true); }));
    c.insertText("underlined\t", Format([](QTextCharFormat& f) { f.setFontUnderline(true); }));
    c.insertText("serif 18", Format([](QTextCharFormat& f) {
                     f.setFontFamilies({"DejaVu Serif"});
                     f.setFontPointSize(18);
                 }));
    // The line separator U+2028 breaks the line without ending the paragraph. The family name
    // holds a semicolon and braces, which would end the font table entry or unbalance its groups
    // if written unescaped.
    c.insertText(QString("odd font") + QChar(0x2028) + "name", Format([](QTextCharFormat& f) {
                     f.setFontFamilies({"Odd;Name {x}"});
                     // RTF counts font sizes in half points, so 9.5 becomes 19 and survives
                     // exactly.
                     f.setFontPointSize(9.5);
                 }));
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.insertBlock(centred);
    c.insertText("red on yellow", Format([](QTextCharFormat& f) {
                     f.setForeground(QColor(255, 0, 0));
                     f.setBackground(QColor(255, 255, 0));
                 }));
    c.insertText(" all", Format([](QTextCharFormat& f) {
                     f.setFontFamilies({"DejaVu Sans Mono"});
                     f.setFontPointSize(11);
                     f.setFontWeight(QFont::Bold);
                     f.setFontItalic(true);
                     f.setFontUnderline(true);
                     f.setForeground(QColor(0, 128, 255));
                 }));
    QTextBlockFormat right;
    right.setAlignment(Qt::AlignRight);
    c.insertBlock(right);
    c.insertText("right", QTextCharFormat());
    QTextBlockFormat justified;
    justified.setAlignment(Qt::AlignJustify);
    c.insertBlock(justified);
    // Uses red again, this time without a background, so the yellow from the earlier run must not
    // carry over.
    c.insertText("justified", Format([](QTextCharFormat& f) { f.setForeground(QColor(255, 0, 0)); }));
    c.insertBlock(centred);  // an empty last paragraph keeps its alignment
}

TEST(Rtf, EveryAttributeRoundTrips) {
    QTextDocument source;
    FillEveryAttribute(source);
    const std::string rtf = undo::TextDocumentToRtf(source);
    QTextDocument copy;
    // Reading must replace the old content entirely, not append to it.
    copy.setPlainText("previous text, gone entirely");
    ASSERT_TRUE(undo::RtfToTextDocument(rtf, copy)) << rtf;
    EXPECT_EQ(Runs(copy), Runs(source)) << rtf;
    EXPECT_EQ(copy.toPlainText(), source.toPlainText());
    // The form is stable: the copy writes the same text.
    EXPECT_EQ(undo::TextDocumentToRtf(copy), rtf);
}

TEST(Rtf, NonLatinTextAndEmojiRoundTripInAsciiRtf) {
    const QString text = QString::fromUtf8("Grüße – Привет – 日本語 – עברית – 😀👍🏽 – e\u0301");
    QTextDocument source;
    QTextCursor(&source).insertText(text, Format([](QTextCharFormat& f) { f.setFontFamilies({"Noto Sans CJK"}); }));
    const std::string rtf = undo::TextDocumentToRtf(source);
    // The cast matters: where char is signed, a byte of 0x80 or above is negative and would pass
    // the comparison.
    for (const char c : rtf) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << rtf;
    QTextDocument copy;
    ASSERT_TRUE(undo::RtfToTextDocument(rtf, copy));
    EXPECT_EQ(copy.toPlainText(), text);
    EXPECT_EQ(Runs(copy), Runs(source));
}

TEST(Rtf, ReadsOtherWritersForms) {
    struct Case {
        const char* rtf;
        QString text;
    };
    const std::vector<Case> cases = {
        // \uc2: two fallback characters after each \u; a group ends the fallback.
        {R"({\rtf1\ansi\uc2 A\u26085\'93\'faB {\u26412}x})", QString::fromUtf8("A日B 本x")},
        // An emoji as its two UTF-16 halves, negative as 16-bit numbers are.
        {R"({\rtf1 \u-10179?\u-8704?!})", QString::fromUtf8("😀!")},
        // Code page 1252 bytes, control symbols, \par and \line.
        {R"({\rtf1\ansi caf\'e9 \'80\~\{x\}\par next\line line})",
         QString::fromUtf8("café €\u00A0{x}\u2029next\u2028line")},
        // Skipped destinations, \bin data holding braces, unknown words.
        {"{\\rtf1{\\info{\\title T}}{\\*\\blob \\bin3 }}}}a{\\*\\unknown b}\\madeup12 c}", "ac"},
        // A lone half of a pair is replaced.
        {R"({\rtf1 \u-10179?x})", QString::fromUtf8("\uFFFDx")},
    };
    for (const Case& c : cases) {
        QTextDocument document;
        std::string error;
        ASSERT_TRUE(undo::rtf::Read(c.rtf, document, &error)) << c.rtf << ": " << error;
        // The raw text keeps U+2029, U+2028 and the no-break space, which toPlainText would turn
        // into newlines and an ordinary space.
        EXPECT_EQ(document.toRawText(), c.text)
            << c.rtf;
    }
}

// Texts and font names holding what the writer writes as control words (\uN,
// \tab, \line, escaped braces) or as nothing read back as written, so the
// written form is stable.
TEST(Rtf, TextsWithAnyCharactersKeepTheirWrittenForm) {
    // The first string gives its length explicitly because it contains a NUL, at which a C string
    // would end. Its literal is split after \x08 because the following "c" would otherwise be read
    // as another hexadecimal digit.
    const std::vector<std::string> inputs = {
        // Control bytes in a font table (a name of NUL, backspace and "c").
        std::string("{\\rtfh0{\\fonttbl{pic\\\x08" "c}an\\f1\x00\x08" "c}n\\f1\\\x08" "c}", 41),
        "{\\rtf1{\\fonttbl{\\f0 A\\tab B\\u1078?\\line C\\{\\}\\'3b\\emdash;}}\\f0 x}",
        // U+FFFC, an embedded object's place, which the writer writes as
        // nothing: the reader keeps none either, in text or in font names.
        "{\\rtf4\\u-04.}",
        "{\\rtf1{\\fonttbl{\\f0 A\\u65532?B;}}\\f0 a\\u65532?b}",
    };
    for (const std::string& input : inputs) {
        QTextDocument document;
        std::string error;
        ASSERT_TRUE(undo::rtf::Read(input, document, &error)) << error;
        // The input need not be reproduced as it was. What must hold is that the writer's own
        // form, once read, is written again without change.
        const std::string written = undo::rtf::Write(document);
        QTextDocument again;
        ASSERT_TRUE(undo::rtf::Read(written, again, &error)) << written << ": " << error;
        EXPECT_EQ(undo::rtf::Write(again), written);
        EXPECT_EQ(Runs(again), Runs(document)) << written;
    }
    QTextDocument document;
    ASSERT_TRUE(undo::rtf::Read(inputs[1], document));
    const QTextCharFormat format = document.begin().begin().fragment().charFormat();
    EXPECT_EQ(format.property(QTextFormat::FontFamilies).toStringList(),
              QStringList{QString::fromUtf8("A\tB\u0436\u2028C{};\u2014")});
    ASSERT_TRUE(undo::rtf::Read(inputs[3], document));
    EXPECT_EQ(document.toRawText(), "ab");
    EXPECT_EQ(document.begin().begin().fragment().charFormat().property(QTextFormat::FontFamilies).toStringList(),
              QStringList{"AB"});
}

TEST(Rtf, CorruptTextIsRefusedAndLeavesTheDocumentUnchanged) {
    // Opens one group more than the limit, counting the outer one, and closes them all, so the
    // depth is the sole reason to refuse it.
    const std::string deep = "{\\rtf1 " + std::string(undo::rtf::kMaxGroupDepth, '{') + "x" +
                             std::string(undo::rtf::kMaxGroupDepth + 1, '}');
    std::string huge = "{\\rtf1 ";
    // One byte over the cap, with the last byte turned into the closing brace so that the text is
    // otherwise well formed.
    huge.resize(undo::rtf::kMaxRtfSize + 1, 'a');
    huge.back() = '}';
    std::string manyFonts = "{\\rtf1{\\fonttbl";
    // The loop includes its upper limit, so the table gets one entry more than allowed.
    for (int i = 0; i <= undo::rtf::kMaxTableEntries; ++i) manyFonts += "{\\f" + std::to_string(i) + " F;}";
    manyFonts += "}x}";
    struct Case {
        std::string name;
        std::string rtf;
    };
    // Some rows sit close to a limit: \fs12345678901 has 11 digits, while \fs9999999999 has 10 but
    // exceeds 2147483647, the largest signed 32-bit value. The colour table holding a lone
    // semicolon defines entry 0, so \highlight1 points past it.
    const std::vector<Case> cases = {
        {"empty", ""},
        {"not RTF", "hello world"},
        {"text before the group", "x{\\rtf1 a}"},
        {"truncated", "{\\rtf1 abc"},
        {"extra closing brace", "{\\rtf1 abc}}"},
        {"text after the end", "{\\rtf1 abc} more"},
        {"ends after a backslash", "{\\rtf1 abc\\"},
        {"nested too deep", deep},
        {"larger than the cap", huge},
        {"undefined font", "{\\rtf1{\\fonttbl{\\f0 A;}}\\f7 x}"},
        {"font without a table", "{\\rtf1 \\f0 x}"},
        {"font number out of range", "{\\rtf1{\\fonttbl{\\f40000 A;}}x}"},
        {"too many fonts", manyFonts},
        {"undefined colour", "{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}\\cf2 x}"},
        {"undefined background", "{\\rtf1{\\colortbl;}\\highlight1 x}"},
        {"colour component out of range", "{\\rtf1{\\colortbl;\\red300\\green0\\blue0;}x}"},
        {"\\bin beyond the end", "{\\rtf1 \\bin99 ab}"},
        {"negative \\bin", "{\\rtf1 \\bin-1 ab}"},
        {"\\u out of range", "{\\rtf1 \\u99999 x}"},
        {"\\uc out of range", "{\\rtf1 \\uc-1 x}"},
        {"parameter with too many digits", "{\\rtf1 \\fs12345678901 x}"},
        {"parameter beyond 32 bits", "{\\rtf1 \\fs9999999999 x}"},
        {"font size out of range", "{\\rtf1 \\fs99999 x}"},
        {"bad hexadecimal", "{\\rtf1 \\'zz}"},
        {"control word too long", "{\\rtf1 \\" + std::string(40, 'a') + " x}"},
    };
    for (const Case& c : cases) {
        QTextDocument document;
        // Two runs with different formats, so that a refused text which had altered either
        // characters or formatting would be noticed.
        QTextCursor cursor(&document);
        cursor.insertText("kept ", QTextCharFormat());
        cursor.insertText("bold", Format([](QTextCharFormat& f) { f.setFontWeight(QFont::Bold); }));
        const std::string before = undo::TextDocumentToRtf(document);
        const auto runsBefore = Runs(document);
        std::string error;
        EXPECT_FALSE(undo::rtf::Read(c.rtf, document, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        // The bridge function is tried on the same document, so the comparisons below cover both
        // ways in.
        EXPECT_FALSE(undo::RtfToTextDocument(c.rtf, document)) << c.name;
        EXPECT_EQ(Runs(document), runsBefore) << c.name;
        EXPECT_EQ(undo::TextDocumentToRtf(document), before) << c.name;
    }
}

}  // namespace
