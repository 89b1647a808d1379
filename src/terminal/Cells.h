#pragma once
// What a terminal cell holds. A cell keeps its character, its combining
// characters and the index of its pen: the pen (attributes, colours and the
// hyperlink the text was written with) is kept once in the screen's pen
// table, a hyperlink once in its link table, and a cell's combining
// characters, when there is more than one, once in the screen's mark table,
// so a cell takes 12 bytes however it is drawn.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace terminal {

// A colour as the program asked for it; the view resolves it through the
// tab's settings set (default colours) and the 256-colour palette.
struct CellColor {
    enum class Kind : std::uint8_t { Default, Indexed, Rgb };
    Kind kind = Kind::Default;
    std::uint8_t index = 0;  // Indexed: 0..255
    std::uint8_t red = 0, green = 0, blue = 0;

    bool operator==(const CellColor&) const = default;
};

struct CellAttrs {
    bool bold : 1 = false;
    bool italic : 1 = false;
    bool underline : 1 = false;
    bool reverse : 1 = false;
    bool strike : 1 = false;
    bool blink : 1 = false;
    bool conceal : 1 = false;  // hidden (SGR 8): drawn as a blank, read as one

    bool operator==(const CellAttrs&) const = default;
};

// The number of a hyperlink in the screen's link table (LinkTable).
using LinkId = std::uint16_t;

// How a cell is drawn, attributes and colours, and the hyperlink a program
// set on its text (0: none).
struct Pen {
    CellAttrs attrs;
    CellColor fg, bg;
    LinkId link = 0;

    bool operator==(const Pen&) const = default;
};

using PenIndex = std::uint32_t;

// A cell as the screen keeps it.
struct CompactCell {
    static constexpr char32_t kWideTail = 0xFFFFFFFF;  // the right half of a wide character

    char32_t ch = 0;        // 0: never written (blank); kWideTail: right half of a wide character
    // Its combining characters: none (0), the one (itself) or, with
    // MarkTable::kRef, the index of the sequence in the screen's mark table.
    char32_t combining = 0;
    PenIndex pen : 30 = 0;
    std::uint32_t width : 2 = 1;

    bool IsBlank() const { return ch == 0 || ch == U' '; }
};
static_assert(sizeof(CompactCell) == 12, "a cell takes 12 bytes");

// A cell as words in registers, to store a whole cell at a time (a cell
// copied field by field, or through a cell just built in memory, costs
// several times as much) and to read one without taking its bit-fields
// apart one at a time.
class CellWords {
public:
    explicit CellWords(const CompactCell& cell) {
        std::memcpy(&combining_, reinterpret_cast<const unsigned char*>(&cell) + 4, sizeof combining_);
        std::memcpy(&penAndWidth_, reinterpret_cast<const unsigned char*>(&cell) + 8, sizeof penAndWidth_);
        std::memcpy(&ch_, &cell, sizeof ch_);
    }
    void StoreAt(CompactCell* at) const { StoreAt(at, ch_); }
    // Stores the cell with the character `ch` instead of its own.
    void StoreAt(CompactCell* at, char32_t ch) const {
        auto* out = reinterpret_cast<unsigned char*>(at);
        const std::uint32_t word = static_cast<std::uint32_t>(ch);
        std::memcpy(out, &word, sizeof word);
        std::memcpy(out + 4, &combining_, sizeof combining_);
        std::memcpy(out + 8, &penAndWidth_, sizeof penAndWidth_);
    }

    // Stores the cell in `count` cells from `at`, four cells (three
    // 16-byte words) at a time: erasing and scrolling blank whole rows.
    void FillAt(CompactCell* at, std::size_t count) const {
        static_assert(std::endian::native == std::endian::little, "a cell's words make wider ones in this order");
        using Pair = std::uint64_t __attribute__((vector_size(16)));
        const std::uint64_t a = ch_ | (std::uint64_t{combining_} << 32);
        const std::uint64_t b = penAndWidth_ | (std::uint64_t{ch_} << 32);
        const std::uint64_t c = combining_ | (std::uint64_t{penAndWidth_} << 32);
        const Pair ab = {a, b};
        const Pair ca = {c, a};
        const Pair bc = {b, c};
        auto* out = reinterpret_cast<unsigned char*>(at);
        for (; count >= 4; count -= 4, out += 4 * sizeof(CompactCell)) {
            std::memcpy(out, &ab, sizeof ab);
            std::memcpy(out + 16, &ca, sizeof ca);
            std::memcpy(out + 32, &bc, sizeof bc);
        }
        for (; count > 0; --count, out += sizeof(CompactCell)) StoreAt(reinterpret_cast<CompactCell*>(out));
    }

    char32_t Char() const { return ch_; }
    PenIndex Pen() const { return penAndWidth_ & PenAndWidth(kAllPenBits, 0); }
    // Zero when the cell is plain: single width, no combining character, a
    // code point below U+0100 (the scrollback keeps such a cell as a byte).
    std::uint32_t NotPlain() const {
        return (ch_ & ~std::uint32_t{0xFF}) | combining_ | ((penAndWidth_ & PenAndWidth(0, 3)) ^ PenAndWidth(0, 1));
    }

private:
    static constexpr PenIndex kAllPenBits = (PenIndex{1} << 30) - 1;

    // The word that holds a cell's pen and width, for `pen` and `width`: the
    // bits that the fields take in it are found, not assumed (a constant
    // once compiled).
    static std::uint32_t PenAndWidth(PenIndex pen, std::uint32_t width) {
        CompactCell cell;
        cell.pen = pen;
        cell.width = width;
        return CellWords(cell).penAndWidth_;
    }

    std::uint32_t ch_ = 0;
    std::uint32_t combining_ = 0;
    std::uint32_t penAndWidth_ = 0;
};

// The pens in use, each kept once; index 0 is the default pen. Colours are
// kept in their canonical form (the fields a kind does not use are zero).
// Pens are found by their key (attributes and colours packed in 64 bits) in
// an open-addressing hash table, at most half full, whose slots hold a pen's
// key with its index, beside a byte a slot that tells a free slot and a few
// bits of the key's hash: a pen missing is known so from those bytes alone,
// and a pen there is found in one slot (a table of tens of thousands of
// 24-bit colours outgrows the processor's nearest caches, the bytes not). The
// pens found last are kept in the same form in a direct-mapped cache in front
// of it (output sets the same pens over and over: a cache of 1,024 holds the
// 16 colours, the 256-colour palette and their bold forms, in 16 KiB).
class PenTable {
public:
    static constexpr PenIndex kDefault = 0;
    static constexpr std::size_t kMaxPens = std::size_t{1} << 30;

    PenTable();

    // A pen's key, by which it is looked up (for code that looks the same
    // pen up more than once).
    static std::uint64_t KeyOf(const Pen& pen) { return Key(pen); }
    // The index of the pen, added when the table does not hold it yet
    // (`key`: its KeyOf).
    PenIndex Intern(const Pen& pen) { return Intern(pen, Key(pen)); }
    PenIndex Intern(const Pen& pen, std::uint64_t key) {
        const Slot& recent = recent_[RecentSlot(key)];
        return recent.key == key && recent.link == pen.link ? recent.index : InternNew(key, pen);
    }
    std::optional<PenIndex> Find(const Pen& pen) const { return Find(pen, Key(pen)); }
    std::optional<PenIndex> Find(const Pen& pen, std::uint64_t key) const {
        const Slot& recent = recent_[RecentSlot(key)];
        if (recent.key == key && recent.link == pen.link) return recent.index;
        return FindNew(key, pen.link);
    }
    // Has the processor fetch the slot where the pen is looked up into its
    // caches, for an Intern or a Find of it soon after: a table of many
    // 24-bit colours lies past the nearest caches, and output that changes
    // colour every word would wait for memory at every change.
    [[gnu::always_inline]] void Prefetch(std::uint64_t key) const {
        if (recent_[RecentSlot(key)].key != key) __builtin_prefetch(&slots_[HomeOf(key).slot]);
    }
    // The key of the blank that erasing leaves with the pen of key `key`:
    // its colours and its reverse attribute.
    static std::uint64_t BlankKeyOf(std::uint64_t key) {
        CellAttrs reverse;
        reverse.reverse = true;
        return key & ((AttrBits(reverse) << 52) | ((std::uint64_t{1} << 52) - 1));
    }
    const Pen& At(PenIndex index) const { return pens_[index]; }
    std::size_t Size() const { return pens_.size(); }
    // Whether any pen ever added conceals (SGR 8): text is read past the pens
    // of its cells when none did.
    bool AnyConcealed() const { return concealed_; }

    // Keeps the pens that `used` marks (by index; the default pen always
    // stays), in their order, and drops the others. The answer maps every old
    // index to its new one (unused ones to the default pen).
    std::vector<PenIndex> Compact(const std::vector<bool>& used);
    // Renumbers the pens' links (see LinkTable::Compact); the pens keep
    // their indexes.
    void RemapLinks(const std::vector<LinkId>& remap);

private:
    static constexpr std::uint64_t kFree = ~std::uint64_t{0};  // no pen's key: a free slot
    static constexpr std::uint8_t kFreeTag = 0;
    static constexpr std::uint8_t kTaken = 0x80;
    static constexpr int kRecentBits = 10;

    // A pen's key, link and index, in the table and in the cache (the link
    // takes the room the other two leave in 16 bytes).
    struct Slot {
        std::uint64_t key = kFree;
        PenIndex index = 0;
        LinkId link = 0;
    };

    // Intern and Find past the cache.
    PenIndex InternNew(std::uint64_t key, const Pen& pen);
    std::optional<PenIndex> FindNew(std::uint64_t key, LinkId link) const;
    // A pen's attributes and colours packed in 60 bits (its link is kept
    // beside the key) (without a branch:
    // pens are looked up at every change of colour).
    static std::uint64_t Key(const Pen& pen) {
        return (AttrBits(pen.attrs) << 52) | (ColorKey(pen.fg) << 26) | ColorKey(pen.bg);
    }
    // The attributes as the bits their fields take in their byte (which
    // bits those are is found, not assumed: a constant once compiled).
    static std::uint64_t AttrBits(const CellAttrs& attrs) {
        static_assert(sizeof(CellAttrs) == 1);
        const auto byteOf = [](const CellAttrs& a) {
            std::uint8_t byte = 0;
            std::memcpy(&byte, &a, sizeof byte);
            return byte;
        };
        const std::uint8_t fields = byteOf(CellAttrs{true, true, true, true, true, true, true}) ^ byteOf(CellAttrs{});
        return byteOf(attrs) & fields;
    }
    static std::uint64_t ColorKey(const CellColor& color) {
        const std::uint64_t rgb = (std::uint64_t{color.red} << 16) | (std::uint64_t{color.green} << 8) | color.blue;
        const std::uint64_t isRgb = color.kind == CellColor::Kind::Rgb ? ~std::uint64_t{0} : 0;
        const std::uint64_t isIndexed = color.kind == CellColor::Kind::Indexed ? ~std::uint64_t{0} : 0;
        const std::uint64_t payload = (rgb & isRgb) | (std::uint64_t{color.index} & isIndexed);
        return (static_cast<std::uint64_t>(color.kind) << 24) | payload;
    }
    // The cache entry of the pen with `key`.
    static std::size_t RecentSlot(std::uint64_t key) {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - kRecentBits));
    }
    // Where the search for the pen with `key` starts, and its tag.
    struct Home {
        std::size_t slot;
        std::uint8_t tag;
    };
    Home HomeOf(std::uint64_t key) const {
        // Every bit of the key reaches every bit of the hash (keys differ in
        // a colour's few bits, anywhere in the key).
        std::uint64_t hash = key;
        hash ^= hash >> 33;
        hash *= 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 33;
        hash *= 0xC4CEB9FE1A85EC53ull;
        hash ^= hash >> 33;
        return Home{static_cast<std::size_t>(hash) & (slots_.size() - 1),
                    static_cast<std::uint8_t>(kTaken | (hash >> 57))};
    }
    // The slot that holds the pen with `key` and `link`, or the free slot
    // where it goes (its tag is kFreeTag), searched from its home slot by the
    // tags: a slot is read only where its tag is the pen's.
    std::size_t SlotOf(Home home, std::uint64_t key, LinkId link) const;
    // Makes the table `capacity` slots (a power of two) and fills it anew.
    void Rehash(std::size_t capacity);
    void Remember(std::uint64_t key, PenIndex index, LinkId link) const {
        recent_[RecentSlot(key)] = Slot{key, index, link};
    }

    std::vector<Pen> pens_;
    std::vector<Slot> slots_;
    // A byte a slot: kFreeTag, or kTaken with 7 bits of the hash of the
    // key of the pen there. Eight times smaller than the slots, they stay in
    // the processor's caches when the slots do not: a new pen is found
    // missing from its tags alone, and a pen there read in one slot.
    std::vector<std::uint8_t> tags_;
    mutable std::array<Slot, std::size_t{1} << kRecentBits> recent_{};
    bool concealed_ = false;
};

// The combining characters of the cells that have more than one, each
// sequence kept once.
class MarkTable {
public:
    static constexpr char32_t kRef = 0x80000000;  // a cell's `combining` that refers to a sequence here

    // What a cell's `combining` holds for `marks`: 0 for none, the one
    // itself, or a reference to the sequence (added when not held yet).
    char32_t Intern(std::u32string_view marks);
    // A cell's combining characters (a view of the cell itself or of the
    // table: valid while both are).
    std::u32string_view MarksOf(const CompactCell& cell) const;
    std::size_t Size() const { return sequences_.size(); }

    static bool IsRef(char32_t combining) { return (combining & kRef) != 0; }
    // Keeps the sequences that `used` marks (by index), in their order, and
    // drops the others; the answer maps every old reference to its new one.
    std::vector<char32_t> Compact(const std::vector<bool>& used);
    static std::size_t IndexOf(char32_t combining) { return combining & ~kRef; }

private:
    std::vector<std::u32string> sequences_;
    std::unordered_map<std::u32string, char32_t> index_;
};

// The hyperlinks that programs set on the text they write (OSC 8), each
// with its URI and the program's id for it; the pens of the cells written
// while one was set name it by its number. A link with an id is kept once
// for the same id and URI (its cells are one link wherever they are); one
// without is a link of its own each time it is set, unless it is set again
// with the same URI before it ends (End). Bounded: a URI of at most
// kMaxUri bytes, an id of at most kMaxId, all printable ASCII, at most
// kMaxLinks links and kMaxBytes bytes of them in all.
class LinkTable {
public:
    static constexpr LinkId kNone = 0;
    static constexpr std::size_t kMaxUri = 2083;
    static constexpr std::size_t kMaxId = 250;
    static constexpr std::size_t kMaxLinks = 4096;
    static constexpr std::size_t kMaxBytes = std::size_t{1} << 20;

    struct Link {
        std::string uri;
        std::string id;
    };

    LinkTable();

    // The number of the link (the one held for the same id and URI, or a
    // new one); none when the URI is empty, too long or holds anything but
    // printable ASCII, when the id does, or when the table is full.
    std::optional<LinkId> Add(std::string_view uri, std::string_view id);
    // Whether a new link of `uri` and `id` fits in the table.
    bool Fits(std::string_view uri, std::string_view id) const {
        return links_.size() < kMaxLinks && bytes_ + BytesOf(uri.size(), id.size()) <= kMaxBytes;
    }
    // The link set last ends: one without an id set after is a new one.
    void End() { lastWithoutId_ = kNone; }
    // The link with `link`'s number (kNone and numbers not held: none).
    const Link* At(LinkId link) const;
    // The links held, with kNone's place, and the bytes they take.
    std::size_t Size() const { return links_.size(); }
    std::size_t Bytes() const { return bytes_; }
    // Keeps the links that `used` marks (by number), in their order, and
    // drops the others; the answer maps every old number to its new one
    // (dropped ones to kNone).
    std::vector<LinkId> Compact(const std::vector<bool>& used);

private:
    static bool Printable(std::string_view text);
    static std::string KeyOf(const Link& link) { return link.id + '\n' + link.uri; }
    // What a link takes of kMaxBytes (one with an id is kept twice: in the
    // table and as the key that finds it).
    static std::size_t BytesOf(std::size_t uri, std::size_t id) { return id == 0 ? uri : 2 * (uri + id) + 1; }
    static std::size_t BytesOf(const Link& link) { return BytesOf(link.uri.size(), link.id.size()); }

    std::vector<Link> links_;                      // [0]: kNone's place
    std::unordered_map<std::string, LinkId> withId_;  // the links with an id, by KeyOf
    LinkId lastWithoutId_ = kNone;                 // the link without an id set last
    std::size_t bytes_ = 0;                        // BytesOf every link held
};

}  // namespace terminal
