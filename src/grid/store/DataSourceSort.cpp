// Sorting the data store's rows by one column.
//
// The sort reorders the display order only; every attribute is keyed by row
// ID or cell key and moves with its row. It runs in four stages:
//   1. one key per row, of the kind that the column's VarType names
//      (64-bit integer, double, or text);
//   2. one sort of all rows by (key, row ID): keys ascending, and rows with
//      equal keys highest row ID first;
//   3. SubSort, which puts runs of equal keys in descending row-ID order
//      (stage 2 has already done so, so it finds every run in order; it is
//      handed each group of equal keys, the only places where it acts), and
//      the reversal of the whole list when the column sorts descending;
//   4. for a tree, one pass that puts every child directly under its parent,
//      siblings in the order of stage 3.
// Keys and tree links are read slot by slot, in the order the row records
// and values lie in memory; text keys are sorted by a radix sort on their
// first eight bytes. A sort is O(n log n) at worst and the regrouping O(n),
// instead of a search per row and level.
//
// Decisions:
// - Text keys are the cell's display text case-folded (platform/Text.h's
//   Unicode simple case folding) and are ordered by their folded code points
//   (byte order of the folded UTF-8), which is fw::CompareCI's order; SubSort
//   treats two text keys as equal exactly when they compare equal there
//   (fw::EqualsCI). Folding stands in for upper-casing: it is the one
//   locale-independent case rule of the application, so "ß" and "SS" stay
//   apart in the order and in SubSort alike.
// - Equal keys are not kept in their previous order: stage 2 orders them by
//   descending row ID, so the result depends only on keys and row IDs (sorting
//   twice gives the same order).
// - A double key that is not a number (NaN) comes after every number, +INF
//   included, in ascending order (before every number in descending order);
//   NaN keys are equal to each other and ordered among themselves by row ID.
// - Regrouping follows the parent links: a row with a listed parent and a
//   depth of 0 or more goes under that parent; rows without a listed parent
//   lead, in sorted order, followed by the rows of negative depth (group
//   rows) in sorted order, each row followed by its subtree. For a tree whose
//   depths agree with its links this is the order that the level-by-level
//   regrouping gives; for one whose depths do not, children still end under
//   their parents.

#include <algorithm>
#include <cmath>

#include "grid/store/DataSourceData.h"
#include "platform/core/Errors.h"
#include "platform/core/Text.h"

namespace ZarvoDataView::Internal {

namespace {

enum class KeyKind { Integer, Double, Date, Color, Text };

KeyKind KindOfVarType(std::int64_t varType) {
    switch (varType) {
        case 2:
        case 3:
            return KeyKind::Integer;
        case 4:
        case 5:
        case 6:
            return KeyKind::Double;
        case 7:
            return KeyKind::Date;
        case 16:
            return KeyKind::Color;
        default:
            return KeyKind::Text;
    }
}

// The order of double keys: numbers by value, NaN after every number.
bool DoubleLess(double a, double b) {
    if (std::isnan(a)) return false;
    if (std::isnan(b)) return true;
    return a < b;
}

bool KeysEqual(double a, double b) { return !DoubleLess(a, b) && !DoubleLess(b, a); }
bool KeysEqual(std::int64_t a, std::int64_t b) { return a == b; }
bool KeysEqual(const std::string& a, const std::string& b) { return a == b; }

std::int64_t ColorKey(fw::Color c) {
    const double key = (1.0 + c.Hue()) * 4096.0 + (1.0 + c.Value()) * 1024.0 + (1.0 + c.Saturation()) * 256.0;
    return static_cast<std::int64_t>(key);
}

// One row in the key sort: its key (for texts, the first eight bytes of its
// folded key), its row ID and the index of its key.
template <class Key>
struct Item {
    Key key;
    std::uint32_t id;
    std::uint32_t position;
};

// Sorts by (key ascending, row ID descending).
template <class Key, class Less>
void SortItems(std::vector<Item<Key>>& items, Less less) {
    std::sort(items.begin(), items.end(), [&](const Item<Key>& a, const Item<Key>& b) {
        if (less(a.key, b.key)) return true;
        if (less(b.key, a.key)) return false;
        return a.id > b.id;
    });
}

// Text keys, folded, one after another in one buffer: key i is the bytes
// from offsets[i] to offsets[i + 1].
struct TextKeys {
    std::string bytes;
    std::vector<std::size_t> offsets{0};

    void Add(std::string_view text) {
        unsigned char high = 0;
        for (const char c : text) high |= static_cast<unsigned char>(c);
        if (high < 0x80) {
            // ASCII: folding is lower-casing A to Z.
            const std::size_t start = bytes.size();
            bytes.append(text);
            char* const end = bytes.data() + bytes.size();
            for (char* p = bytes.data() + start; p != end; ++p) {
                const char c = *p;
                *p = static_cast<unsigned char>(c - 'A') < 26 ? static_cast<char>(c + 32) : c;
            }
        } else {
            bytes += fw::Fold(text);
        }
        offsets.push_back(bytes.size());
    }
    std::string_view operator[](std::size_t i) const {
        return std::string_view(bytes).substr(offsets[i], offsets[i + 1] - offsets[i]);
    }
};

// The first eight bytes of a text key from byte `from` on, big-endian and
// zero-padded: comparing two such words as numbers agrees with comparing
// those bytes of the texts.
std::uint64_t KeyWord(std::string_view key, std::size_t from) {
    std::uint64_t w = 0;
    for (std::size_t i = from; i < from + 8; ++i) {
        w <<= 8;
        if (i < key.size()) w |= static_cast<unsigned char>(key[i]);
    }
    return w;
}

// The text keys' order: by their bytes, a text before every longer text it
// begins. The items carry each key's first word; the rest is read from the
// key buffer only when two first words agree.
struct TextOrder {
    const TextKeys& keys;

    int Compare(std::uint32_t a, std::uint32_t b) const {
        const std::string_view ka = keys[a];
        const std::string_view kb = keys[b];
        const int c = ka.compare(kb);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
};

// Sorts text items by (key, row ID descending): a radix sort on the keys'
// first eight bytes (stable; six passes of eleven bits from the lowest, a pass
// skipped when every item has the same digit there), then a comparison sort
// of each run of items whose first eight bytes agree.
void SortTextItems(std::vector<Item<std::uint64_t>>& items, const TextOrder& order) {
    constexpr int kBits = 11;
    constexpr int kPasses = (64 + kBits - 1) / kBits;
    constexpr std::size_t kBuckets = std::size_t(1) << kBits;
    const std::size_t n = items.size();
    auto digit = [](std::uint64_t key, int pass) {
        return static_cast<std::size_t>((key >> (kBits * pass)) & (kBuckets - 1));
    };
    std::vector<std::uint32_t> counts(kPasses * kBuckets, 0);
    for (const auto& item : items) {
        for (int pass = 0; pass < kPasses; ++pass) ++counts[pass * kBuckets + digit(item.key, pass)];
    }
    std::vector<Item<std::uint64_t>> buffer(n);
    for (int pass = 0; pass < kPasses; ++pass) {
        std::uint32_t* count = counts.data() + pass * kBuckets;
        if (n == 0 || count[digit(items[0].key, pass)] == n) continue;
        std::uint32_t offset = 0;
        for (std::size_t v = 0; v < kBuckets; ++v) {
            const std::uint32_t c = count[v];
            count[v] = offset;
            offset += c;
        }
        for (const auto& item : items) buffer[count[digit(item.key, pass)]++] = item;
        items.swap(buffer);
    }
    auto less = [&](const Item<std::uint64_t>& a, const Item<std::uint64_t>& b) {
        const int c = order.Compare(a.position, b.position);
        return c != 0 ? c < 0 : a.id > b.id;
    };
    for (std::size_t first = 0; first < n;) {
        std::size_t end = first + 1;
        while (end < n && items[end].key == items[first].key) ++end;
        if (end - first > 1) std::sort(items.begin() + first, items.begin() + end, less);
        first = end;
    }
}

// The key indexes in sorted order. Every group of two or more equal
// keys goes through `subSort(first, count, runIDs)`, which puts the group's
// row IDs in the order SubSort gives them (SubSort acts only within such
// groups, so running it group by group is running it on the whole list).
template <class Items, class Equal, class SubSortGroup>
std::vector<std::uint32_t> FinalOrder(const Items& items, Equal equal, SubSortGroup subSort) {
    const std::size_t n = items.size();
    std::vector<std::uint32_t> order(n);
    std::vector<std::uint32_t> runIDs;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> byID;  // (row ID, position)
    for (std::size_t first = 0; first < n;) {
        std::size_t end = first + 1;
        while (end < n && equal(items[first], items[end])) ++end;
        for (std::size_t k = first; k < end; ++k) order[k] = items[k].position;
        if (end - first >= 2) {
            runIDs.clear();
            byID.clear();
            for (std::size_t k = first; k < end; ++k) {
                runIDs.push_back(items[k].id);
                byID.emplace_back(items[k].id, items[k].position);
            }
            subSort(first, end - first, runIDs);
            std::sort(byID.begin(), byID.end());
            for (std::size_t k = first; k < end; ++k) {
                const auto at = std::lower_bound(byID.begin(), byID.end(), std::make_pair(runIDs[k - first], 0u));
                order[k] = at->second;
            }
        }
        first = end;
    }
    return order;
}

// Runs of equal keys whose first two rows share their parent get their row
// IDs in descending order, written from the run's end backwards.
template <class Key, class ParentOf>
void SubSortRuns(const std::vector<Key>& keys, std::vector<std::uint32_t>& rowIDs, ParentOf parentOf) {
    const std::size_t n = std::min(keys.size(), rowIDs.size());
    if (n < 2) return;
    std::vector<std::uint32_t> run;
    std::size_t p = 0;
    while (p + 1 < n) {
        if (KeysEqual(keys[p], keys[p + 1]) && parentOf(rowIDs[p]) == parentOf(rowIDs[p + 1])) {
            run.clear();
            run.push_back(rowIDs[p]);
            while (p + 1 < n && KeysEqual(keys[p], keys[p + 1])) {
                run.push_back(rowIDs[p + 1]);
                ++p;
            }
            std::sort(run.begin(), run.end());
            for (std::size_t k = 0; k < run.size(); ++k) rowIDs[p - k] = run[k];
        }
        ++p;
    }
}

}  // namespace

void DataSource::SubSort(std::vector<double>& keys, std::vector<std::uint32_t>& rowIDs) {
    SubSortRuns(keys, rowIDs, [this](std::uint32_t id) { return ParentIDOf(id); });
}

void DataSource::SubSort(std::vector<std::int64_t>& keys, std::vector<std::uint32_t>& rowIDs) {
    SubSortRuns(keys, rowIDs, [this](std::uint32_t id) { return ParentIDOf(id); });
}

void DataSource::SubSort(std::vector<std::string>& keys, std::vector<std::uint32_t>& rowIDs) {
    SubSortRuns(keys, rowIDs, [this](std::uint32_t id) { return ParentIDOf(id); });
}

std::uint32_t DataSource::ParentIDOf(std::uint32_t rowID) const {
    const std::uint32_t slot = SlotOfID(rowID);
    return slot == kNoSlot ? 0 : d_->slots_[slot].parent;
}

void DataSource::SortByColumn(std::int64_t column, bool ascending) {
    std::uint32_t rememberedSlot = kNoSlot;
    if (InRowRange(LastIndex)) {
        Rows(LastIndex);
        rememberedSlot = SlotAt(LastIndex);
    }
    if (column == -1 || column >= ColumnCount()) return;
    if (column < -1) throw fw::OutOfBoundsException("Column index out of bounds");

    const ListColumnRef record = Columns()[static_cast<std::size_t>(column)];
    const KeyKind kind = KindOfVarType(record->VarType);
    const std::vector<std::uint32_t> displaySlots = RowOrderSlots();
    const std::size_t n = displaySlots.size();

    // Every row gets its ID first, in row order, as reading its value would.
    if (d_->idlessRows_ > 0) {
        for (const std::uint32_t slot : displaySlots) EnsureID(slot);
    }

    // The keys are read slot by slot, in the order the row records and the
    // column's values lie in memory; rowSlots[j] is the slot of the j-th key.
    std::vector<char> listed(d_->slots_.size(), 0);
    for (const std::uint32_t slot : displaySlots) listed[slot] = 1;
    std::vector<std::uint32_t> rowSlots;
    rowSlots.reserve(n);
    for (std::uint32_t slot = 0; slot < listed.size(); ++slot) {
        if (listed[slot] != 0) rowSlots.push_back(slot);
    }
    std::vector<std::uint32_t> ids(n);
    for (std::size_t j = 0; j < n; ++j) {
        ids[j] = d_->slots_[rowSlots[j]].id;
        if (ids[j] == 0) ids[j] = EnsureID(rowSlots[j]);
    }

    // Under a set row count every cell reads as its default.
    ColumnValues* columnValues = d_->mcount == -1 ? ValuesOfColumn(record->ID, false) : nullptr;
    if (columnValues != nullptr) ReadInColumn(*columnValues);  // the keys are every row's text
    auto valueAt = [&](std::size_t j) -> StoredValue {
        return columnValues != nullptr ? columnValues->Find(rowSlots[j]) : StoredValue();
    };
    // The row index of a key, for the display text (made on first need).
    std::vector<std::uint32_t> positionOfSlot;
    auto rowOf = [&](std::size_t j) -> std::int64_t {
        if (positionOfSlot.empty()) {
            positionOfSlot.assign(d_->slots_.size(), 0);
            for (std::size_t i = 0; i < n; ++i) positionOfSlot[displaySlots[i]] = static_cast<std::uint32_t>(i);
        }
        return positionOfSlot[rowSlots[j]];
    };

    std::vector<std::uint32_t> order;  // key indexes j in sorted order
    if (kind == KeyKind::Integer || kind == KeyKind::Color) {
        std::vector<Item<std::int64_t>> items(n);
        for (std::size_t j = 0; j < n; ++j) {
            std::int64_t key = 0;
            try {
                if (const StoredValue stored = valueAt(j)) {
                    const fw::Variant held = stored.ToVariant();
                    const fw::Variant* v = &held;
                    if (kind == KeyKind::Integer) {
                        key = v->AsInt64();
                    } else if (v->Type() == fw::VarType::Color) {
                        key = ColorKey(v->AsColor());
                    }
                }
            } catch (const std::exception&) {
                key = 0;  // a value that cannot be converted keeps the initial key
            }
            items[j] = Item<std::int64_t>{key, ids[j], static_cast<std::uint32_t>(j)};
        }
        SortItems(items, [](std::int64_t a, std::int64_t b) { return a < b; });
        std::vector<std::int64_t> runKeys;
        order = FinalOrder(
            items, [](const auto& a, const auto& b) { return a.key == b.key; },
            [&](std::size_t first, std::size_t count, std::vector<std::uint32_t>& runIDs) {
                runKeys.assign(count, items[first].key);
                SubSort(runKeys, runIDs);
            });
    } else if (kind == KeyKind::Double || kind == KeyKind::Date) {
        std::vector<Item<double>> items(n);
        for (std::size_t j = 0; j < n; ++j) {
            double key = 0.0;
            try {
                if (const StoredValue stored = valueAt(j)) {
                    const fw::Variant held = stored.ToVariant();
                    const fw::Variant* v = &held;
                    if (kind == KeyKind::Double) {
                        key = v->AsDouble();
                    } else if (v->Type() == fw::VarType::Date) {
                        key = v->AsDate().TotalSeconds();
                    }
                }
            } catch (const std::exception&) {
                key = 0.0;
            }
            items[j] = Item<double>{key, ids[j], static_cast<std::uint32_t>(j)};
        }
        SortItems(items, DoubleLess);
        std::vector<double> runKeys;
        order = FinalOrder(
            items, [](const auto& a, const auto& b) { return KeysEqual(a.key, b.key); },
            [&](std::size_t first, std::size_t count, std::vector<std::uint32_t>& runIDs) {
                runKeys.assign(count, items[first].key);
                SubSort(runKeys, runIDs);
            });
    } else {
        // A text value in a cell whose display text is that value is taken
        // as it stands; every other cell goes through CellText.
        TextKeys keys;
        keys.bytes.reserve(n * 12);
        keys.offsets.reserve(n + 1);
        const bool headingColumn = IsCellType(record->Type, CellType::RowNumber);
        for (std::size_t j = 0; j < n; ++j) {
            const StoredValue v = valueAt(j);
            if (v.IsString() && !headingColumn) {
                std::int64_t type = record->Type;
                if (!d_->cellAttributes_.types.empty()) {
                    const auto it = d_->cellAttributes_.types.find(KeyOf(ids[j], record->ID));
                    if (it != d_->cellAttributes_.types.end()) type = it->second;
                }
                if (!IsCellType(type, CellType::PopUp) && !IsCellType(type, CellType::Date) &&
                    !IsCellType(type, CellType::DateTime)) {
                    keys.Add(v.TextView());
                    continue;
                }
            }
            std::string text;
            try {
                text = CellText(rowOf(j), column);
            } catch (const std::exception&) {
                text.clear();  // the initial key: the empty text
            }
            keys.Add(text);
        }
        const TextOrder textOrder{keys};
        std::vector<Item<std::uint64_t>> items(n);
        for (std::size_t j = 0; j < n; ++j) {
            items[j] = Item<std::uint64_t>{KeyWord(keys[j], 0), ids[j], static_cast<std::uint32_t>(j)};
        }
        SortTextItems(items, textOrder);
        std::vector<std::string> runKeys;
        order = FinalOrder(
            items,
            [&](const auto& a, const auto& b) { return a.key == b.key && textOrder.Compare(a.position, b.position) == 0; },
            [&](std::size_t first, std::size_t count, std::vector<std::uint32_t>& runIDs) {
                runKeys.assign(count, std::string(keys[items[first].position]));
                SubSort(runKeys, runIDs);
            });
    }
    if (d_->mcount == -1 && n > 0) d_->LastQueriedRow = static_cast<std::int64_t>(n) - 1;

    if (!ascending) std::reverse(order.begin(), order.end());
    std::vector<std::uint32_t> sortedSlots(n);
    for (std::size_t k = 0; k < n; ++k) sortedSlots[k] = rowSlots[order[k]];
    if (iHierarchical && d_->mcount == -1) sortedSlots = RegroupUnderParents(sortedSlots);

    SetRowOrder(std::move(sortedSlots));
    if (rememberedSlot != kNoSlot) LastIndex = IndexOfSlot(rememberedSlot);
}

// The tree is walked slot by slot, in the order the row records lie in
// memory, rather than in sorted order, which jumps across the whole store.
std::vector<std::uint32_t> DataSource::RegroupUnderParents(const std::vector<std::uint32_t>& sorted) const {
    const std::size_t n = sorted.size();
    const std::size_t slotCount = d_->slots_.size();
    constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // Each listed slot's place in the sorted order (kNone: not listed).
    std::vector<std::uint32_t> rank(slotCount, kNone);
    for (std::size_t k = 0; k < n; ++k) rank[sorted[k]] = static_cast<std::uint32_t>(k);

    // The parent slot of each row that goes under its parent (a listed
    // parent, a depth of 0 or more); the roots: rows of depth 0 or more
    // without one, and rows of negative depth.
    std::vector<std::uint32_t> parentOf(slotCount, kNone);
    std::vector<std::uint32_t> roots, negativeRoots;
    std::vector<std::uint32_t> firstChild(slotCount + 1, 0);
    for (std::uint32_t slot = 0; slot < slotCount; ++slot) {
        if (rank[slot] == kNone) continue;
        const RowRecord& rec = d_->slots_[slot];
        const std::int64_t depth = (rec.flags & kDepthOverflow) != 0 ? DepthOfSlot(slot) : rec.depth;
        if (depth < 0) {
            negativeRoots.push_back(slot);
            continue;
        }
        std::uint32_t parent = kNone;
        if (rec.parent != 0) {
            const std::uint32_t parentSlot = SlotOfID(rec.parent);
            if (parentSlot != kNoSlot && parentSlot != slot && rank[parentSlot] != kNone) parent = parentSlot;
        }
        if (parent == kNone) {
            roots.push_back(slot);
        } else {
            parentOf[slot] = parent;
            ++firstChild[parent + 1];
        }
    }
    // Every parent's children as one array, each parent's in sorted order.
    for (std::size_t s = 0; s < slotCount; ++s) firstChild[s + 1] += firstChild[s];
    std::vector<std::uint32_t> children(firstChild[slotCount]);
    {
        std::vector<std::uint32_t> fill(firstChild.begin(), firstChild.end() - 1);
        for (std::uint32_t slot = 0; slot < slotCount; ++slot) {
            if (parentOf[slot] != kNone) children[fill[parentOf[slot]]++] = slot;
        }
    }
    auto byRank = [&](std::uint32_t a, std::uint32_t b) { return rank[a] < rank[b]; };
    for (std::size_t s = 0; s < slotCount; ++s) {
        if (firstChild[s + 1] - firstChild[s] > 1) {
            std::sort(children.begin() + firstChild[s], children.begin() + firstChild[s + 1], byRank);
        }
    }
    std::sort(roots.begin(), roots.end(), byRank);
    std::sort(negativeRoots.begin(), negativeRoots.end(), byRank);

    std::vector<std::uint32_t> out;
    out.reserve(n);
    std::vector<char> emitted(slotCount, 0);
    std::vector<std::uint32_t> stack;
    auto emitSubtree = [&](std::uint32_t root) {
        stack.push_back(root);
        while (!stack.empty()) {
            const std::uint32_t slot = stack.back();
            stack.pop_back();
            if (emitted[slot] != 0) continue;
            emitted[slot] = 1;
            out.push_back(slot);
            for (std::uint32_t c = firstChild[slot + 1]; c-- > firstChild[slot];) stack.push_back(children[c]);
        }
    };
    // Rows of depth 0 or more without a listed parent lead; the rows of
    // negative depth follow, each with its subtree.
    for (const std::uint32_t slot : roots) emitSubtree(slot);
    for (const std::uint32_t slot : negativeRoots) emitSubtree(slot);
    // Rows on a loop of parent links (which the tree operations never make)
    // keep their sorted order at the end.
    for (const std::uint32_t slot : sorted) {
        if (emitted[slot] == 0) emitSubtree(slot);
    }
    return out;
}

}  // namespace ZarvoDataView::Internal
