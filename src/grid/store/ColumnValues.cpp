// The values of one column by row slot: texts in the column's arena, other
// values as Variants.

#include "grid/store/ColumnValues.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "platform/core/Errors.h"

namespace ZarvoDataView::Internal::store {

// ---- TextArena ---------------------------------------------------------------------

namespace {

// The large blocks kept for the next arenas, by size: the arenas' blocks
// double from a power of two, so their sizes are few. Never destroyed, so
// that an arena let go during the program's exit still finds it.
struct SpareBlocks {
    // One list for each power of two from kMinSpareBlock to kMaxBlock: 1 MiB / 64 KiB is 16, whose
    // bit width is 5, so there are lists for 64, 128, 256, 512 and 1024 KiB.
    static constexpr std::size_t kSizes = std::bit_width(TextArena::kMaxBlock / TextArena::kMinSpareBlock);
    std::mutex lock;
    std::array<std::vector<char*>, kSizes> bySize;
    // The capacities of the blocks in all the lists together; read and changed under `lock`, as
    // the lists are.
    std::size_t bytes = 0;

    // The list of blocks of `capacity` bytes; null for a size not kept.
    std::vector<char*>* ListFor(std::size_t capacity) {
        // A block made to fit one long text can have a size that is no power of two (as can those
        // doubled from it); such a block has no list and goes straight back to the heap.
        if (capacity < TextArena::kMinSpareBlock || capacity > TextArena::kMaxBlock || !std::has_single_bit(capacity)) {
            return nullptr;
        }
        // The index is the power of two above the smallest size: 256 KiB / 64 KiB is 4, which ends
        // in two zero bits, so index 2.
        return &bySize[static_cast<std::size_t>(std::countr_zero(capacity / TextArena::kMinSpareBlock))];
    }
};

SpareBlocks& Spares() {
    static SpareBlocks& spares = *new SpareBlocks;
    return spares;
}

}  // namespace

void TextBlockReturn::operator()(char* bytes) const noexcept {
    if (bytes == nullptr) return;
    SpareBlocks& spares = Spares();
    if (std::vector<char*>* list = spares.ListFor(capacity)) {
        const std::lock_guard<std::mutex> hold(spares.lock);
        if (spares.bytes + capacity <= TextArena::kMaxSpareBytes) {
            // This runs as a deleter and is noexcept, so an exception from push_back must not
            // leave it. The byte count grows only once the entry is in the list.
            try {
                list->push_back(bytes);
                spares.bytes += capacity;
                return;
            } catch (const std::bad_alloc&) {
                // no room for the entry: the block is freed
            }
        }
    }
    delete[] bytes;
}

// The block's contents are not set: a kept block still has the bytes of its last arena. The
// deleter carries the capacity, which is how the block finds the same list again when it is let
// go.
TextArena::Bytes TextArena::NewBlock(std::size_t capacity) {
    SpareBlocks& spares = Spares();
    if (std::vector<char*>* list = spares.ListFor(capacity)) {
        const std::lock_guard<std::mutex> hold(spares.lock);
        if (!list->empty()) {
            char* bytes = list->back();
            list->pop_back();
            spares.bytes -= capacity;
            return Bytes(bytes, TextBlockReturn{capacity});
        }
    }
    return Bytes(new char[capacity], TextBlockReturn{capacity});
}

std::size_t TextArena::SpareBytes() noexcept {
    SpareBlocks& spares = Spares();
    const std::lock_guard<std::mutex> hold(spares.lock);
    return spares.bytes;
}

void TextArena::ReleaseSpareBlocks() noexcept {
    // The lists are swapped out under the lock and freed after it is released, so other arenas do
    // not wait for the frees.
    std::array<std::vector<char*>, SpareBlocks::kSizes> released;
    {
        SpareBlocks& spares = Spares();
        const std::lock_guard<std::mutex> hold(spares.lock);
        released.swap(spares.bySize);
        spares.bytes = 0;
    }
    for (const std::vector<char*>& list : released) {
        for (char* bytes : list) delete[] bytes;
    }
}

TextArena::TextArena(const TextArena& other) { *this = other; }

// Copies block for block, in the same order and with the same capacities. A reference holds a
// block number and an offset, not an address, so references made by `other` read the same texts in
// the copy. Only the filled part of each block is copied.
TextArena& TextArena::operator=(const TextArena& other) {
    if (this == &other) return *this;
    blocks_.clear();
    blocks_.reserve(other.blocks_.size());
    for (const Block& block : other.blocks_) {
        Block copy;
        copy.bytes = NewBlock(block.capacity);
        std::memcpy(copy.bytes.get(), block.bytes.get(), block.size);
        copy.size = block.size;
        copy.capacity = block.capacity;
        blocks_.push_back(std::move(copy));
    }
    used_ = other.used_;
    return *this;
}

std::uint64_t TextArena::Add(std::string_view text) {
    if (blocks_.empty() || blocks_.back().capacity - blocks_.back().size < text.size()) {
        // (Block kBlockMask is never handed out: its references are unread marks.)
        if (blocks_.size() >= kBlockMask) throw fw::OutOfMemoryException("Too much text in one column");
        // Starting from half of kFirstBlock makes the first block 1024 bytes. A text longer than
        // the doubled size gets a block of exactly its length: 3000 bytes in an empty arena make a
        // 3000-byte block, and the next one has 6000. The room left in the old block stays unused.
        const std::size_t last = blocks_.empty() ? kFirstBlock / 2 : blocks_.back().capacity;
        Block block;
        block.capacity = std::max(std::min(last * 2, kMaxBlock), text.size());
        block.bytes = NewBlock(block.capacity);
        blocks_.push_back(std::move(block));
    }
    Block& block = blocks_.back();
    const std::size_t offset = block.size;
    if (!text.empty()) std::memcpy(block.bytes.get() + offset, text.data(), text.size());
    block.size += text.size();
    used_ += text.size();
    // Length plus one in the top 20 bits, the block number in the middle 24, the offset in the low
    // 20. The plus one keeps an empty text's reference from being 0, which means no text; kMaxText
    // + 1 still fits 20 bits. "abc" as an arena's first text gives 4 << 44.
    return (static_cast<std::uint64_t>(text.size() + 1) << kLengthShift) |
           (static_cast<std::uint64_t>(blocks_.size() - 1) << kOffsetBits) | offset;
}

// ---- ColumnValues ------------------------------------------------------------------


void ColumnValues::StoreReadIn(std::size_t slot, std::string_view text) {
    // The slot must hold an unread mark. It was counted as a value when it was marked, so count_
    // stays as it is on both paths.
    std::uint64_t& ref = texts_.Place(slot);
    if (text.size() > TextArena::kMaxText) {
        DropText(ref);
        values_.Place(slot) = fw::Variant(text);
        return;
    }
    // The text is added before the mark is given up: if Add throws, the slot still holds its mark
    // and unread_ is still right.
    const std::uint64_t added = arena_.Add(text);
    if (TextArena::IsUnreadMark(ref)) --unread_;
    ref = added;
}

void ColumnValues::MarkUnread(const std::vector<std::uint32_t>& marked, std::size_t field) {
    // The field is kept in the offset bits of the mark, so it must be below 2^20; the test comes
    // before any slot is touched.
    if (field >= TextArena::kMaxBlock) throw fw::OutOfBoundsException("Field index out of bounds");
    const std::uint64_t mark = TextArena::UnreadMark(field);
    for (const std::uint32_t slot : marked) {
        EmptiedTextPlace(slot) = mark;
        // A slot listed twice still counts once, as EmptiedTextPlace takes the first mark off
        // unread_ again.
        ++unread_;
    }
}

inline bool ColumnValues::ClearSlot(std::size_t slot) {
    if (slot < texts_.size()) {
        // A slot holds a text reference or a Variant, not both, so the Variants need no look once
        // a reference is found. True tells Clear that compacting may be worth a try; clearing a
        // Variant leaves no bytes in the arena.
        if (std::uint64_t* ref = texts_.Existing(slot); ref != nullptr && *ref != 0) {
            DropText(*ref);
            --count_;
            return true;
        }
    }
    if (fw::Variant* value = values_.Existing(slot); value != nullptr && !value->IsNil()) {
        *value = fw::Variant();
        --count_;
    }
    return false;
}

void ColumnValues::Clear(std::size_t slot, bool compact) {
    if (ClearSlot(slot) && compact) CompactWhenWasteful();
}

void ColumnValues::Clear(const std::vector<std::uint32_t>& cleared) {
    // Once count_ is 0 the slots left in the list hold nothing, so the loop ends early.
    for (std::size_t i = 0; i < cleared.size() && count_ > 0; ++i) ClearSlot(cleared[i]);
}

void ColumnValues::StoreText(std::size_t slot, std::string_view text) {
    if (text.size() > TextArena::kMaxText) {
        Store(slot, fw::Variant(text));
        return;
    }
    std::uint64_t& ref = EmptiedTextPlace(slot);
    ref = arena_.Add(text);
    // Compacting comes after the reference is stored, because it carries over only the texts some
    // slot refers to.
    CompactWhenWasteful();
}

void ColumnValues::Store(std::size_t slot, const fw::Variant& value) {
    if (value.IsNil()) {
        Clear(slot);
        return;
    }
    if (value.IsString() && value.TextView().size() <= TextArena::kMaxText) {
        StoreText(slot, value.TextView());
        return;
    }
    if (std::uint64_t* ref = texts_.Existing(slot); ref != nullptr && *ref != 0) {
        DropText(*ref);
        --count_;
    }
    fw::Variant& cell = values_.Place(slot);
    // A text dropped above took its count with it, so the slot counts again here; a Variant that
    // is merely replaced leaves the count alone.
    if (cell.IsNil()) ++count_;
    cell = value;
}

void ColumnValues::CompactWhenWasteful() {
    constexpr std::size_t kMinWaste = 64 * 1024;
    // Used() includes the dropped bytes, so the difference is the live ones. With 300,000 bytes
    // used, 100,000 dropped are left alone (200,000 live), while 150,000 dropped start the
    // rewrite. Afterwards, text views found earlier no longer point into the column's arena.
    if (droppedBytes_ < kMinWaste || droppedBytes_ < arena_.Used() - droppedBytes_) return;
    TextArena live;
    for (std::size_t slot = 0; slot < texts_.size(); ++slot) {
        std::uint64_t* ref = texts_.Existing(slot);
        if (ref == nullptr) {
            // Goes to the chunk's last slot, and the loop's increment then enters the next chunk:
            // with chunks of 8 slots, 8 would become 15 and then 16.
            slot |= SlotChunks<std::uint64_t>::kChunkSize - 1;  // a chunk that does not exist
            continue;
        }
        // An unread mark names a block that does not exist, so it is kept as it is and not looked
        // up.
        if (*ref != 0 && !TextArena::IsUnreadMark(*ref)) *ref = live.Add(arena_.Text(*ref));
    }
    arena_ = std::move(live);
    droppedBytes_ = 0;
}

}  // namespace ZarvoDataView::Internal::store
