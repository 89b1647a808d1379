/*
 * Reads a QTextDocument into immutable runs of equally formatted text, works out the styled change
 * between two such copies, and writes change records back through a QTextCursor. Plain and styled
 * reads go through a DocumentReadCache that the document owns: contentsChanged raises its
 * generation, and a cached value is used only while its stamp equals that generation.
 * CocoaGetStyleDifference turns two copies into a record, and CocoaSetTextareaStyleByDictionary
 * applies one to a document that must still hold the text its positions were counted in. Offsets
 * are UTF-16 units while comparing and code points inside records, so both ends convert.
 */
#include "undo/StyledText.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>

#include "platform/core/Dictionary.h"
#include "platform/core/Text.h"
#include "platform/core/Variant.h"
#include "platform/widgets/TextArea.h"
#include "undo/RtfBridge.h"
#include "undo/TextDifference.h"

namespace MorvaneInternals {

namespace {

constexpr QChar kParagraphBreak(0x2029);

// Keeps the two rules of a run list: no empty run, and no two neighbours with the same format. The
// comparison of copies pairs runs by index, so equal texts must always be cut into runs the same
// way.
void AddRun(std::vector<StyleRun>& runs, const QString& text, const QTextCharFormat& format) {
    if (text.isEmpty()) return;
    if (!runs.empty() && runs.back().format == format) {
        runs.back().text += text;
    } else {
        runs.push_back({text, format});
    }
}

CocoaWrapperRef Wrap(AttributedTextRef text) { return std::make_shared<Morvane_CocoaWrapper>(std::move(text)); }

CocoaWrapperRef EmptyText() { return Wrap(std::make_shared<AttributedText>()); }

// The document positions (UTF-16) of `start` and `start + length` characters.
std::pair<int, int> DocumentRange(const QTextDocument& doc, std::int64_t start, std::int64_t length) {
    const QString plain = doc.toPlainText();
    start = std::max<std::int64_t>(0, start);
    length = std::max<std::int64_t>(0, length);
    // toPlainText gives one UTF-16 unit for each document position, paragraph breaks included, so
    // an index into it serves as a cursor position. With "😀ab", start 1 and length 1 become
    // positions 2 and 3.
    const auto from = fw::CharToUtf16Index(plain, start);
    const auto to = fw::CharToUtf16Index(plain, start + length);
    return {static_cast<int>(from), static_cast<int>(std::max(from, to))};
}

// What was last read from a document, kept until its contents change (a
// change of characters or of formatting), so that polling an unchanged text
// area reads nothing.
class DocumentReadCache : public QObject {
public:
    static constexpr const char* kName = "marquell-undo-read-cache";
    // Starts above the two stamps, so the first read of either kind finds its value out of date
    // and fills it. The text and the runs have separate stamps because reading one does not
    // refresh the other.
    std::uint64_t generation = 1;
    std::uint64_t textAt = 0;
    std::string text;
    std::uint64_t runsAt = 0;
    AttributedTextRef runs;
};

// Finds the document's cache by object name among its direct children, or makes it on first use.
// The static_cast relies on that name being given to no other kind of child.
DocumentReadCache& CacheFor(QTextDocument& doc) {
    if (auto* found = doc.findChild<QObject*>(QString::fromLatin1(DocumentReadCache::kName), Qt::FindDirectChildrenOnly)) {
        return *static_cast<DocumentReadCache*>(found);
    }
    auto* cache = new DocumentReadCache;
    cache->setObjectName(QString::fromLatin1(DocumentReadCache::kName));
    // The document deletes the cache with itself, so no separate cleanup is needed, and a
    // reference to the cache must not outlive the document.
    cache->setParent(&doc);
    QObject::connect(&doc, &QTextDocument::contentsChanged, cache, [cache] { ++cache->generation; });
    return *cache;
}

AttributedTextRef CachedRuns(QTextDocument& doc) {
    DocumentReadCache& cache = CacheFor(doc);
    if (cache.runsAt != cache.generation || cache.runs == nullptr) {
        // A change replaces the pointer and leaves the old copy untouched, so wrappers already
        // handed out keep the text as it was when they were made.
        cache.runs = AttributedTextFromDocument(doc);
        cache.runsAt = cache.generation;
    }
    return cache.runs;
}

}  // namespace

std::int64_t CodePoints(QStringView s) noexcept {
    std::int64_t n = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        // A high and low surrogate pair counts once, a lone surrogate also counts as one: "a😀b"
        // has 4 units and gives 3.
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ++i;
        ++n;
    }
    return n;
}

AttributedText::AttributedText(std::vector<StyleRun> runs) {
    // Passing the runs through AddRun again means callers may hand over empty or mergeable runs
    // and still get a well-formed copy.
    for (auto& run : runs) AddRun(runs_, run.text, run.format);
    for (const auto& run : runs_) plain_ += run.text;
}

// Cuts each run to its overlap with the wanted range and keeps its format. With runs "abc" and
// "def", pos 2 and length 3 give end 5, so the result is "c" from the first run and "de" from the
// second.
std::shared_ptr<const AttributedText> AttributedText::Substring(qsizetype pos, qsizetype length) const {
    std::vector<StyleRun> out;
    pos = std::clamp<qsizetype>(pos, 0, Length());
    const qsizetype end = std::clamp<qsizetype>(pos + std::max<qsizetype>(length, 0), pos, Length());
    qsizetype offset = 0;
    for (const auto& run : runs_) {
        const qsizetype runEnd = offset + run.text.size();
        const qsizetype a = std::max(offset, pos), b = std::min(runEnd, end);
        if (a < b) out.push_back({run.text.mid(a - offset, b - a), run.format});
        offset = runEnd;
        if (offset >= end) break;
    }
    return std::make_shared<AttributedText>(std::move(out));
}

bool AttributedText::AttributesAt(qsizetype pos, qsizetype limitStart, qsizetype limitLength,
                                  QTextCharFormat& format, qsizetype& effectiveLength) const {
    qsizetype offset = 0;
    for (const auto& run : runs_) {
        const qsizetype runEnd = offset + run.text.size();
        if (pos >= offset && pos < runEnd) {
            format = run.format;
            const qsizetype a = std::max(offset, limitStart);
            const qsizetype b = std::min(runEnd, limitStart + limitLength);
            // Only the part of the run inside the limits counts. For a run covering 0 to 3, pos 2
            // and limits starting at 2 with length 4, the overlap is 2 to 3, so the extent is 1.
            effectiveLength = std::max<qsizetype>(0, b - a);
            return true;
        }
        offset = runEnd;
    }
    format = QTextCharFormat();
    effectiveLength = 0;
    return false;
}

bool operator==(const AttributedText& a, const AttributedText& b) {
    if (a.runs_.size() != b.runs_.size() || a.plain_ != b.plain_) return false;
    for (std::size_t i = 0; i < a.runs_.size(); ++i) {
        // The joined texts are already known to be equal, so equal run lengths up to here mean
        // equal run texts, and the characters need not be compared again.
        if (a.runs_[i].text.size() != b.runs_[i].text.size() || !(a.runs_[i].format == b.runs_[i].format)) {
            return false;
        }
    }
    return true;
}

AttributedTextRef WrappedText(const fw::Variant& value) {
    auto wrapper = value.AsObject<Morvane_CocoaWrapper>();
    return wrapper != nullptr ? wrapper->address : nullptr;
}

AttributedTextRef AttributedTextFromDocument(const QTextDocument& doc) {
    std::vector<StyleRun> runs;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        if (block != doc.begin()) {
            // The paragraph break goes with the text before it.
            if (runs.empty()) {
                // Reached only when the paragraphs so far were empty and left no run to extend, so
                // the break takes the character format of the block before it.
                runs.push_back({QString(kParagraphBreak), block.previous().charFormat()});
            } else {
                // Appended whatever the format of the next paragraph, so a break never makes a run
                // of its own here. Paragraphs "ab", "" and "c" in one format become a single run
                // of 5 units.
                runs.back().text += kParagraphBreak;
            }
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid()) AddRun(runs, fragment.text(), fragment.charFormat());
        }
    }
    return std::make_shared<AttributedText>(std::move(runs));
}

CocoaWrapperRef CocoaTextRefFromTextarea(const fw::TextArea& area) {
    QTextDocument* doc = area.Document();
    if (doc == nullptr) return nullptr;
    return Wrap(CachedRuns(*doc));
}

CocoaWrapperRef CocoaGetStyleRuns(const fw::TextArea& area) {
    QTextDocument* doc = area.Document();
    if (doc == nullptr) return EmptyText();
    return Wrap(CachedRuns(*doc));
}

const std::string& CocoaTextFromTextarea(const fw::TextArea& area) {
    static const std::string empty;
    QTextDocument* doc = area.Document();
    if (doc == nullptr) return empty;
    // The returned reference points into this cache, so it also ends with the document. A caller
    // that needs the text for longer must copy it.
    DocumentReadCache& cache = CacheFor(*doc);
    if (cache.textAt != cache.generation) {
        cache.text = area.Text();
        cache.textAt = cache.generation;
    }
    return cache.text;
}

// Converts the whole document on each call; the read cache takes no part, so this is dearer to
// poll than the plain text or the runs.
std::string CocoaRTFFromTextarea(const fw::TextArea& area) {
    const QTextDocument* doc = area.Document();
    if (doc == nullptr) return {};
    return undo::TextDocumentToRtf(*doc);
}

void CocoaRTFToTextarea(fw::TextArea& area, std::string_view rtf) {
    QTextDocument* doc = area.Document();
    if (doc == nullptr) return;
    undo::RtfToTextDocument(rtf, *doc);
}

bool CocoaStyleMatch(const AttributedText& a, const AttributedText& b) {
    // An empty text stands for the default format, so it also matches a text whose first run
    // carries the default format.
    const QTextCharFormat fa = a.Runs().empty() ? QTextCharFormat() : a.Runs().front().format;
    const QTextCharFormat fb = b.Runs().empty() ? QTextCharFormat() : b.Runs().front().format;
    return fa == fb;
}

bool CocoaAttributeMatch(const AttributedText& a, const AttributedText& b, qsizetype startA, qsizetype lengthA,
                         qsizetype startB, qsizetype lengthB) {
    QTextCharFormat fa, fb;
    qsizetype ea = 0, eb = 0;
    a.AttributesAt(startA, startA, lengthA, fa, ea);
    b.AttributesAt(startB, startB, lengthB, fb, eb);
    if (!(fa == fb)) return false;
    // A range that crosses into another run gets an extent shorter than its length and fails. A
    // start outside the text gives extent 0, which fails for any length of at least 1, so the
    // results of AttributesAt need no check.
    return ea == lengthA && eb == lengthB;
}

// Skips the equal runs at the start, then those at the end, and records what lies between. If
// exactly one run is left on each side with the same format, the span is narrowed to the changed
// characters; otherwise whole runs are replaced.
fw::DictionaryRef CocoaGetStyleDifference(const AttributedText& previousRuns, const AttributedText& currentRuns,
                                          const AttributedText& previousText, const AttributedText& currentText) {
    const auto& pr = previousRuns.Runs();
    const auto& cr = currentRuns.Runs();
    const std::size_t P = pr.size(), C = cr.size();
    auto record = std::make_shared<fw::Dictionary>();
    // Positions below are UTF-16 units of the texts; the record gets characters.
    auto finish = [&](qsizetype start16, qsizetype length16, AttributedTextRef change, const char* type) {
        // Both counts are taken in the current text, since that is what the document holds when
        // the record is applied.
        record->Set("CharChangeStart", CodePoints(QStringView(currentText.Plain()).left(start16)));
        record->Set("CharChangelength", CodePoints(QStringView(currentText.Plain()).mid(start16, length16)));
        record->Set("ChangeString", Wrap(std::move(change)));
        record->Set("UndoType", type);
        return record;
    };
    qsizetype start = 0;
    std::size_t k = 0;
    for (std::size_t i = 0;; ++i) {
        if (i == C) {
            // The current runs are all matched, so the previous text only had more at its end:
            // nothing is to be removed, and the lost tail is to be put back.
            return finish(start, 0, previousText.Substring(start, previousText.Length() - currentText.Length()),
                          "Typing");
        }
        if (i == P) {
            // The reverse case: the current text only grew at its end, so the added units are to
            // be removed and nothing put back.
            return finish(start, currentText.Length() - previousText.Length(), std::make_shared<AttributedText>(),
                          "Typing");
        }
        const auto& a = pr[i];
        const auto& b = cr[i];
        if (a.text == b.text && a.format == b.format) {
            start += a.text.size();
            continue;
        }
        k = i;
        break;
    }
    qsizetype previousTail = previousText.Length() - start;
    qsizetype currentTail = currentText.Length() - start;
    const bool sameAttributes = pr[k].format == cr[k].format;
    const bool textDiffers = sameAttributes && pr[k].text != cr[k].text;
    std::size_t m = 0;
    // The loop below looks at no more than the runs from k on in the shorter list, so the common
    // end cannot overlap the common start. For runs A, B against A, X, B, k is 1 and the limit is
    // 0: B is matched once, leaving X alone as the change.
    const std::size_t limit = std::min(P, C) > k + 1 ? std::min(P, C) - k - 1 : 0;
    for (std::size_t n = 0; n <= limit; ++n) {
        const auto& a = pr[P - 1 - n];
        const auto& b = cr[C - 1 - n];
        if (!(a.text == b.text && a.format == b.format)) break;
        previousTail -= a.text.size();
        currentTail -= b.text.size();
        ++m;
    }
    qsizetype changeStart = start;
    qsizetype changeLength = currentTail;
    AttributedTextRef changeString;
    if (P - m - k == 1 && C - m - k == 1 && sameAttributes && textDiffers) {
        const QString& before = pr[k].text;
        const QString& after = cr[k].text;
        // Never nil here, because the two run texts differ. From "hello world" to "hello brave
        // world" it gives start 6, length 6 and a nil text, so the record removes "brave " and
        // puts nothing back.
        auto d = GetTextDifference(fw::FromQString(before), fw::FromQString(after));
        const std::int64_t ds = d->Value("ChangeStart").AsInt64();
        const std::int64_t dl = d->Value("ChangeLength").AsInt64();
        // The difference counts characters from the start of the run, while the copies are cut in
        // UTF-16 units. The offset is the same in both texts because everything before it is
        // shared.
        const qsizetype ds16 = fw::CharToUtf16Index(after, ds);
        changeStart = start + ds16;
        changeLength = fw::CharToUtf16Index(after, ds + dl) - ds16;
        const fw::Variant text = d->Value("ChangeText");
        const qsizetype l16 = text.IsNil() ? 0 : fw::ToQString(text.ToString()).size();
        changeString = l16 >= 1 ? previousText.Substring(changeStart, l16) : std::make_shared<AttributedText>();
    } else {
        changeString = previousTail >= 1 ? previousText.Substring(start, previousTail)
                                         : std::make_shared<AttributedText>();
    }
    // A side with nothing left between the common ends is tested on the one character at start,
    // since a format needs a character to be read from. The tails still cover the whole changed
    // run even when the recorded span was narrowed.
    const bool typing = CocoaAttributeMatch(previousText, currentText, start, std::max<qsizetype>(1, previousTail),
                                            start, std::max<qsizetype>(1, currentTail));
    return finish(changeStart, changeLength, std::move(changeString), typing ? "Typing" : "Formatting");
}

void CocoaSetTextareaStyleByDictionary(fw::TextArea& area, const fw::DictionaryRef& record) {
    QTextDocument* doc = area.Document();
    if (doc == nullptr || record == nullptr) return;
    auto change = record->Lookup("CocoaChangeDict").AsObject<fw::Dictionary>();
    if (change == nullptr) return;
    // Worked out before the edit starts, because the positions refer to the text as it stands now.
    // The keys must be spelled as CocoaGetStyleDifference writes them, with the small l in
    // CharChangelength.
    const auto [from, to] = DocumentRange(*doc, change->Lookup("CharChangeStart").AsInt64(),
                                          change->Lookup("CharChangelength").AsInt64());
    QTextCursor cursor(doc);
    // The edit block makes the removal and the insertions one step in the document's own undo
    // history.
    cursor.beginEditBlock();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    if (auto text = WrappedText(change->Lookup("ChangeString"))) {
        // The cursor moves past each inserted run, so the runs land in order, each with its
        // recorded format.
        for (const auto& run : text->Runs()) cursor.insertText(run.text, run.format);
    }
    cursor.endEditBlock();
}

void CocoaSetTextareaTextByDictionary(fw::TextArea& area, const fw::DictionaryRef& record) {
    QTextDocument* doc = area.Document();
    if (doc == nullptr || record == nullptr) return;
    // The keys are read from the record itself, not from a nested CocoaChangeDict as in the styled
    // case.
    const auto [from, to] =
        DocumentRange(*doc, record->Lookup("ChangeStart").AsInt64(), record->Lookup("ChangeLength").AsInt64());
    QTextCursor cursor(doc);
    cursor.beginEditBlock();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    const fw::Variant text = record->Lookup("ChangeText");
    if (text.IsNil() || text.ToString().empty()) {
        cursor.removeSelectedText();
    } else {
        // insertText replaces the selected range by itself, and without a format argument the new
        // text takes the cursor's current character format.
        cursor.insertText(fw::ToQString(text.ToString()));
    }
    cursor.endEditBlock();
}

}  // namespace MorvaneInternals
