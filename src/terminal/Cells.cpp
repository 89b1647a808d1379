#include "terminal/Cells.h"

namespace terminal {

namespace {

std::uint64_t ColorKey(const CellColor& color) {
    std::uint64_t payload = 0;
    switch (color.kind) {
        case CellColor::Kind::Default: break;
        case CellColor::Kind::Indexed: payload = color.index; break;
        case CellColor::Kind::Rgb:
            payload = (std::uint64_t{color.red} << 16) | (std::uint64_t{color.green} << 8) | color.blue;
            break;
    }
    return (static_cast<std::uint64_t>(color.kind) << 24) | payload;
}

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
    keys_.push_back(Key(Pen{}));
    Rehash(16);
}

std::uint64_t PenTable::Key(const Pen& pen) {
    const CellAttrs& a = pen.attrs;
    const std::uint64_t attrs = (a.bold ? 1u : 0u) | (a.italic ? 2u : 0u) | (a.underline ? 4u : 0u) |
                                (a.reverse ? 8u : 0u) | (a.strike ? 16u : 0u) | (a.blink ? 32u : 0u);
    return (attrs << 52) | (ColorKey(pen.fg) << 26) | ColorKey(pen.bg);
}

std::size_t PenTable::SlotOf(std::uint64_t key) const {
    const std::size_t mask = slots_.size() - 1;
    // Every bit of the key reaches the slot (keys differ in a colour's few
    // bits, anywhere in the key).
    std::uint64_t hash = key;
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 33;
    std::size_t slot = static_cast<std::size_t>(hash) & mask;
    while (slots_[slot] != kNoPen && keys_[slots_[slot]] != key) slot = (slot + 1) & mask;
    return slot;
}

void PenTable::Rehash(std::size_t capacity) {
    slots_.assign(capacity, kNoPen);
    for (std::size_t i = 0; i < pens_.size(); ++i) slots_[SlotOf(keys_[i])] = static_cast<PenIndex>(i);
}

std::optional<PenIndex> PenTable::Find(const Pen& pen) const {
    const PenIndex index = slots_[SlotOf(Key(pen))];
    if (index == kNoPen) return std::nullopt;
    return index;
}

PenIndex PenTable::Intern(const Pen& pen) {
    const std::uint64_t key = Key(pen);
    std::size_t slot = SlotOf(key);
    if (slots_[slot] != kNoPen) return slots_[slot];
    const auto index = static_cast<PenIndex>(pens_.size());
    pens_.push_back(Pen{pen.attrs, Canonical(pen.fg), Canonical(pen.bg)});
    keys_.push_back(key);
    if (pens_.size() * 2 > slots_.size()) {
        Rehash(slots_.size() * 2);
    } else {
        slots_[slot] = index;
    }
    return index;
}

std::vector<PenIndex> PenTable::Compact(const std::vector<bool>& used) {
    std::vector<PenIndex> remap(pens_.size(), kDefault);
    std::size_t kept = 1;  // the default pen stays where it is
    for (std::size_t i = 1; i < pens_.size(); ++i) {
        if (i < used.size() && used[i]) {
            remap[i] = static_cast<PenIndex>(kept);
            pens_[kept] = pens_[i];
            keys_[kept] = keys_[i];
            ++kept;
        }
    }
    pens_.resize(kept);
    keys_.resize(kept);
    std::size_t capacity = 16;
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
