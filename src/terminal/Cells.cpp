#include "terminal/Cells.h"

#include <algorithm>

namespace terminal {

namespace {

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
    pens_.push_back(Pen{});
    Rehash(16);
}

std::uint64_t PenTable::Hash(std::uint64_t key) {
    // Every bit of the key reaches every bit of the hash (keys differ in a
    // colour's few bits, anywhere in the key).
    std::uint64_t hash = key;
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    hash *= 0xC4CEB9FE1A85EC53ull;
    hash ^= hash >> 33;
    return hash;
}

std::size_t PenTable::SlotOf(std::uint64_t key, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t tag = hash & ~0xFFFFFFFFull;
    std::size_t slot = static_cast<std::size_t>(hash) & mask;
    for (;;) {
        const std::uint64_t value = slots_[slot];
        if (value == kFree) return slot;
        if ((value & ~0xFFFFFFFFull) == tag && Key(pens_[IndexIn(value)]) == key) return slot;
        slot = (slot + 1) & mask;
    }
}

void PenTable::Rehash(std::size_t capacity) {
    slots_.assign(capacity, kFree);
    const std::size_t mask = capacity - 1;
    for (std::size_t i = 0; i < pens_.size(); ++i) {
        // The pens are distinct: each takes the first free slot from its own.
        const std::uint64_t hash = Hash(Key(pens_[i]));
        std::size_t slot = static_cast<std::size_t>(hash) & mask;
        while (slots_[slot] != kFree) slot = (slot + 1) & mask;
        slots_[slot] = SlotValue(hash, static_cast<PenIndex>(i));
    }
}

std::optional<PenIndex> PenTable::FindNew(std::uint64_t key) const {
    const std::uint64_t value = slots_[SlotOf(key, Hash(key))];
    if (value == kFree) return std::nullopt;
    Remember(key, IndexIn(value));
    return IndexIn(value);
}

PenIndex PenTable::InternNew(std::uint64_t key, const Pen& pen) {
    const std::uint64_t hash = Hash(key);
    const std::size_t slot = SlotOf(key, hash);
    if (slots_[slot] != kFree) {
        Remember(key, IndexIn(slots_[slot]));
        return IndexIn(slots_[slot]);
    }
    const auto index = static_cast<PenIndex>(pens_.size());
    pens_.push_back(Pen{pen.attrs, Canonical(pen.fg), Canonical(pen.bg)});
    if (pens_.size() * 2 > slots_.size()) {
        Rehash(slots_.size() * 2);
    } else {
        slots_[slot] = SlotValue(hash, index);
    }
    Remember(key, index);
    return index;
}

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
    recent_.fill(Recent{});  // the indexes moved
    // As large as it was: the table fills again up to the size that
    // compacted it before it is compacted again.
    std::size_t capacity = std::max<std::size_t>(slots_.size(), 16);
    while (capacity < kept * 2) capacity *= 2;
    Rehash(capacity);
    return remap;
}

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
            index_.emplace(sequences_[i], remap[i]);
            kept.push_back(std::move(sequences_[i]));
        }
    }
    sequences_ = std::move(kept);
    return remap;
}

}  // namespace terminal
