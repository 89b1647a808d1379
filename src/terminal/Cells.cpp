/*
 * Gives pens, sequences of combining marks and hyperlinks small numbers, which cells and pens hold
 * in their place. Adding looks for an entry first and appends on a miss. Compacting keeps the
 * entries marked as used, in their old order, and returns a map from old numbers to new that the
 * caller must apply wherever old numbers are held. Pens hold link numbers, so RemapLinks must
 * follow a compaction of the links.
 */
#include "terminal/Cells.h"

#include <algorithm>

namespace terminal {

namespace {

// Copies only the fields the kind uses: an Indexed colour with a leftover red is stored with its
// index and the default red.
CellColor Canonical(const CellColor& color) {
    CellColor out;
    out.kind = color.kind;
    if (color.kind == CellColor::Kind::Indexed) out.index = color.index;
    if (color.kind == CellColor::Kind::Rgb) {
        out.red = color.red;
        out.green = color.green;
        out.blue = color.blue;
    }
    return out;
}

}  // namespace

PenTable::PenTable() {
    // Added before Rehash, which fills the slots from pens_; it takes index 0, which Compact never
    // moves.
    pens_.push_back(Pen{});
    Rehash(16);
}

// Linear probing: returns the slot holding key and link, or the free one where they belong. The
// mask needs a power of two (of 16 slots, 15 is followed by 0), and a miss ends only at a free
// slot, so the table must never fill up.
std::size_t PenTable::SlotOf(Home home, std::uint64_t key, LinkId link) const {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = home.slot;
    while (tags_[slot] != kFreeTag &&
           (tags_[slot] != home.tag || slots_[slot].key != key || slots_[slot].link != link)) {
        slot = (slot + 1) & mask;
    }
    return slot;
}

void PenTable::Rehash(std::size_t capacity) {
    slots_.assign(capacity, Slot{});
    tags_.assign(capacity, kFreeTag);
    for (std::size_t i = 0; i < pens_.size(); ++i) {
        // The pens are distinct: each takes the first free slot from its own.
        const std::uint64_t key = Key(pens_[i]);
        const LinkId link = pens_[i].link;
        const Home home = HomeOf(key);
        const std::size_t slot = SlotOf(home, key, link);
        slots_[slot] = Slot{key, static_cast<PenIndex>(i), link};
        tags_[slot] = home.tag;
    }
}

std::optional<PenIndex> PenTable::FindNew(std::uint64_t key, LinkId link) const {
    const std::size_t at = SlotOf(HomeOf(key), key, link);
    if (tags_[at] == kFreeTag) return std::nullopt;
    const Slot& slot = slots_[at];
    Remember(key, slot.index, link);
    return slot.index;
}

PenIndex PenTable::InternNew(std::uint64_t key, const Pen& pen) {
    const LinkId link = pen.link;
    const Home home = HomeOf(key);
    const std::size_t slot = SlotOf(home, key, link);
    if (tags_[slot] != kFreeTag) {
        Remember(key, slots_[slot].index, link);
        return slots_[slot].index;
    }
    const auto index = static_cast<PenIndex>(pens_.size());
    // Written where it is kept, field by field (a pen built first and then
    // copied would be read whole right after its fields were written); its
    // fields are read before, as `pen` may be one of the table's.
    const CellAttrs attrs = pen.attrs;
    const CellColor fg = Canonical(pen.fg);
    const CellColor bg = Canonical(pen.bg);
    Pen& added = pens_.emplace_back();
    added.attrs = attrs;
    added.fg = fg;
    added.bg = bg;
    added.link = link;
    // Stays set when Compact drops the pen that set it.
    concealed_ = concealed_ || attrs.conceal;
    // Keeps the slots at most half full: the ninth pen in 16 slots (18 > 16) doubles them to 32.
    // Rehash enters the new pen too, as it is already in pens_; the slot found above is then void.
    if (pens_.size() * 2 > slots_.size()) {
        Rehash(slots_.size() * 2);
    } else {
        slots_[slot] = Slot{key, index, link};
        tags_[slot] = home.tag;
    }
    Remember(key, index, link);
    return index;
}

// Pen indexes stay, so cells need no change, but the slots compare links and must be rebuilt with
// the new numbers.
void PenTable::RemapLinks(const std::vector<LinkId>& remap) {
    for (Pen& pen : pens_) pen.link = pen.link < remap.size() ? remap[pen.link] : LinkTable::kNone;
    recent_.fill(Slot{});
    Rehash(slots_.size());
}

// Of five pens with 2 and 4 used, the map is 0, 0, 1, 0, 2: a dropped pen maps to the default.
std::vector<PenIndex> PenTable::Compact(const std::vector<bool>& used) {
    std::vector<PenIndex> remap(pens_.size(), kDefault);
    std::size_t kept = 1;  // the default pen stays where it is
    for (std::size_t i = 1; i < pens_.size(); ++i) {
        if (i < used.size() && used[i]) {
            remap[i] = static_cast<PenIndex>(kept);
            pens_[kept] = pens_[i];
            ++kept;
        }
    }
    pens_.resize(kept);
    recent_.fill(Slot{});  // the indexes moved
    // As large as it was: the table fills again up to the size that
    // compacted it before it is compacted again.
    std::size_t capacity = std::max<std::size_t>(slots_.size(), 16);
    while (capacity < kept * 2) capacity *= 2;
    Rehash(capacity);
    return remap;
}

// Three forms: 0 for no marks, a single mark as itself, and kRef with the sequence's index for
// longer ones.
char32_t MarkTable::Intern(std::u32string_view marks) {
    if (marks.empty()) return 0;
    if (marks.size() == 1) return marks.front();
    std::u32string key(marks);
    const auto it = index_.find(key);
    if (it != index_.end()) return it->second;
    const char32_t ref = kRef | static_cast<char32_t>(sequences_.size());
    sequences_.push_back(key);
    index_.emplace(std::move(key), ref);
    return ref;
}

// A single mark is viewed inside the cell itself, so the cell must outlive the view; a sequence is
// viewed in the table, until that changes.
std::u32string_view MarkTable::MarksOf(const CompactCell& cell) const {
    if (cell.combining == 0) return {};
    if (!IsRef(cell.combining)) return std::u32string_view(&cell.combining, 1);
    const std::size_t index = IndexOf(cell.combining);
    return index < sequences_.size() ? std::u32string_view(sequences_[index]) : std::u32string_view();
}

std::vector<char32_t> MarkTable::Compact(const std::vector<bool>& used) {
    std::vector<char32_t> remap(sequences_.size(), 0);
    std::vector<std::u32string> kept;
    index_.clear();
    for (std::size_t i = 0; i < sequences_.size(); ++i) {
        if (i < used.size() && used[i]) {
            remap[i] = kRef | static_cast<char32_t>(kept.size());
            // Copied into the index before the next line moves the string away.
            index_.emplace(sequences_[i], remap[i]);
            kept.push_back(std::move(sequences_[i]));
        }
    }
    sequences_ = std::move(kept);
    return remap;
}

// Entry 0 stands for no link, so real links start at 1.
LinkTable::LinkTable() { links_.emplace_back(); }

bool LinkTable::Printable(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

// With an id, a repeated link gets its old number. Without one, only the latest such link is
// reused: URIs A, B, A take three numbers.
std::optional<LinkId> LinkTable::Add(std::string_view uri, std::string_view id) {
    if (uri.empty() || uri.size() > kMaxUri || id.size() > kMaxId || !Printable(uri) || !Printable(id)) {
        return std::nullopt;
    }
    Link link{std::string(uri), std::string(id)};
    std::string key;
    if (!id.empty()) {
        key = KeyOf(link);
        if (const auto it = withId_.find(key); it != withId_.end()) return it->second;
    } else if (lastWithoutId_ != kNone && links_[lastWithoutId_].uri == uri) {
        return lastWithoutId_;
    }
    // Checked after the lookups, so a full table still returns links it holds.
    if (links_.size() >= kMaxLinks || bytes_ + BytesOf(link) > kMaxBytes) return std::nullopt;
    const auto number = static_cast<LinkId>(links_.size());
    bytes_ += BytesOf(link);
    links_.push_back(std::move(link));
    if (id.empty()) {
        lastWithoutId_ = number;
    } else {
        withId_.emplace(std::move(key), number);
    }
    return number;
}

const LinkTable::Link* LinkTable::At(LinkId link) const {
    return link != kNone && link < links_.size() ? &links_[link] : nullptr;
}

std::vector<LinkId> LinkTable::Compact(const std::vector<bool>& used) {
    std::vector<LinkId> remap(links_.size(), kNone);
    std::vector<Link> kept(1);
    withId_.clear();
    bytes_ = 0;
    for (std::size_t i = 1; i < links_.size(); ++i) {
        if (i >= used.size() || !used[i]) continue;
        remap[i] = static_cast<LinkId>(kept.size());
        bytes_ += BytesOf(links_[i]);
        if (!links_[i].id.empty()) withId_.emplace(KeyOf(links_[i]), remap[i]);
        kept.push_back(std::move(links_[i]));
    }
    links_ = std::move(kept);
    // If that link was dropped this becomes kNone, and the next link without an id gets a new
    // entry.
    lastWithoutId_ = remap[lastWithoutId_];
    return remap;
}

}  // namespace terminal
