#pragma once
// The values and the tags of one column of the data store's cells, by row
// slot (and SlotVariants, Variants by slot, which also keep the rows' tags).
//
// Texts live in the column's own arena: their bytes are appended to blocks the
// column shares among all its texts, and a slot keeps an 8-byte reference
// (block, offset, length). A slot may instead hold a mark of a text not read
// yet: the text is the row owner's, field `field` of its row (see
// DataSource::setRowTextSource), and the store reads it in when it is first
// asked for. So storing a text costs no allocation of its own,
// and the blocks go with the column. A replaced or cleared text leaves its
// bytes behind until they outweigh the live ones; then the arena is rewritten
// once. Every other value (and a text too long for a block) is kept as a
// Variant, in chunks that exist only where some slot has one.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "grid/store/SlotChunks.h"
#include "platform/core/Variant.h"

namespace ZarvoDataView::Internal::store {

// A stored value seen in place: a text of a column's arena or a Variant.
// Valid while the column is not changed.
class StoredValue {
public:
    StoredValue() noexcept = default;  // no value
    explicit StoredValue(const fw::Variant& value) noexcept : value_(&value) {}
    explicit StoredValue(std::string_view text) noexcept : text_(text), isText_(true) {}

    explicit operator bool() const noexcept { return isText_ || value_ != nullptr; }
    bool IsString() const noexcept { return isText_ || (value_ != nullptr && value_->IsString()); }
    // The text of a String value; empty for every other kind.
    std::string_view TextView() const noexcept {
        if (isText_) return text_;
        return value_ != nullptr ? value_->TextView() : std::string_view();
    }
    // The value as a Variant (nil when there is none).
    fw::Variant ToVariant() const { return isText_ ? fw::Variant(text_) : value_ != nullptr ? *value_ : fw::Variant(); }

private:
    const fw::Variant* value_ = nullptr;
    std::string_view text_;
    bool isText_ = false;
};

// Frees a text arena's block, or keeps it for the next arenas when it is a
// large one and there is room.
struct TextBlockReturn {
    std::size_t capacity = 0;
    void operator()(char* bytes) const noexcept;
};

// The bytes of a column's texts in blocks that never move: a text is
// appended to the last block, or to a new one (twice the size of the last, up
// to kMaxBlock) when it does not fit there.
//
// The large blocks of arenas let go (kMinSpareBlock bytes and more) are
// kept, up to kMaxSpareBytes in all, for the next arenas that grow, as the
// heap keeps the small blocks freed to it for the next allocations: a store
// filled after another was dropped writes into pages already in memory
// instead of faulting fresh pages in one by one.
class TextArena {
public:
    static constexpr unsigned kOffsetBits = 20;
    static constexpr std::size_t kMaxBlock = std::size_t(1) << kOffsetBits;
    static constexpr std::size_t kMaxText = kMaxBlock - 2;  // longer texts are not kept here
    static constexpr std::size_t kMinSpareBlock = std::size_t(64) << 10;
    static constexpr std::size_t kMaxSpareBytes = std::size_t(256) << 20;

    TextArena() = default;
    TextArena(const TextArena& other);
    TextArena(TextArena&&) noexcept = default;
    TextArena& operator=(const TextArena& other);
    TextArena& operator=(TextArena&&) noexcept = default;

    // A reference to a text (never 0, never an unread mark); `text` is at
    // most kMaxText bytes.
    std::uint64_t Add(std::string_view text);
    // The mark of an unread text, field `field` (below kMaxBlock) of its
    // row: a reference to a block no arena has (Add refuses that many).
    static constexpr std::uint64_t UnreadMark(std::size_t field) noexcept {
        return (std::uint64_t(1) << kLengthShift) | (kBlockMask << kOffsetBits) | field;
    }
    static constexpr bool IsUnreadMark(std::uint64_t ref) noexcept {
        return ((ref >> kOffsetBits) & kBlockMask) == kBlockMask;
    }
    static constexpr std::size_t FieldOfMark(std::uint64_t ref) noexcept {
        return static_cast<std::size_t>(ref & (kMaxBlock - 1));
    }
    std::string_view Text(std::uint64_t ref) const noexcept {
        const std::size_t length = static_cast<std::size_t>(ref >> kLengthShift) - 1;
        const std::size_t block = static_cast<std::size_t>((ref >> kOffsetBits) & kBlockMask);
        const std::size_t offset = static_cast<std::size_t>(ref & (kMaxBlock - 1));
        return {blocks_[block].bytes.get() + offset, length};
    }
    static std::size_t Length(std::uint64_t ref) noexcept { return static_cast<std::size_t>(ref >> kLengthShift) - 1; }
    // Bytes held in blocks.
    std::size_t Used() const noexcept { return used_; }

    // The bytes of the blocks kept for the next arenas.
    static std::size_t SpareBytes() noexcept;
    // Hands the kept blocks back to the system.
    static void ReleaseSpareBlocks() noexcept;

private:
    static constexpr unsigned kBlockBits = 24;
    static constexpr std::uint64_t kBlockMask = (std::uint64_t(1) << kBlockBits) - 1;
    static constexpr unsigned kLengthShift = kOffsetBits + kBlockBits;
    static constexpr std::size_t kFirstBlock = 1024;

    using Bytes = std::unique_ptr<char[], TextBlockReturn>;
    // A block of `capacity` bytes: a kept one when there is one of that size.
    static Bytes NewBlock(std::size_t capacity);

    struct Block {
        Bytes bytes;
        std::size_t size = 0;
        std::size_t capacity = 0;
    };
    std::vector<Block> blocks_;
    std::size_t used_ = 0;
};

// Variants by row slot, in chunks that exist only where some slot has one
// (SlotChunks), with the count of those that are not nil. A slot without a
// value reads as nil.
class SlotVariants {
public:
    const fw::Variant& operator[](std::size_t slot) const noexcept {
        return slot < values_.size() ? values_[slot] : Nil();
    }
    // Stores `value` at `slot` (nil clears it).
    void Set(std::size_t slot, fw::Variant value) {
        if (value.IsNil()) {
            Clear(slot);
            return;
        }
        fw::Variant& place = values_.Place(slot);
        if (place.IsNil()) ++count_;
        place = std::move(value);
    }
    void Clear(std::size_t slot) noexcept {
        if (count_ == 0) return;
        if (fw::Variant* place = values_.Existing(slot); place != nullptr && !place->IsNil()) {
            *place = fw::Variant();
            --count_;
        }
    }
    // Clears every slot of `slotList`, the objects of the values some slots
    // ahead asked for from memory first (they lie anywhere in it, and the
    // release of a reference writes to its object's count).
    void Clear(const std::vector<std::uint32_t>& slotList) noexcept {
        constexpr std::size_t kAhead = 16;
        for (std::size_t i = 0; i < slotList.size() && count_ > 0; ++i) {
            if (i + kAhead < slotList.size()) {
                if (const fw::Variant* ahead = values_.Existing(slotList[i + kAhead])) {
                    if (const void* object = ahead->RawObject()) __builtin_prefetch(object);
                }
            }
            Clear(slotList[i]);
        }
    }
    // The number of slots that hold a value.
    std::size_t Count() const noexcept { return count_; }

private:
    static const fw::Variant& Nil() noexcept {
        static const fw::Variant nil;
        return nil;
    }
    SlotChunks<fw::Variant> values_;
    std::size_t count_ = 0;
};

class ColumnValues {
public:
    // The value at `slot`; empty when none is stored, and for a text not
    // read in yet (UnreadField).
    StoredValue Find(std::size_t slot) const noexcept {
        if (slot < texts_.size()) {
            if (const std::uint64_t ref = texts_[slot]; ref != 0) {
                if (TextArena::IsUnreadMark(ref)) return {};
                return StoredValue(arena_.Text(ref));
            }
        }
        if (slot < values_.size()) {
            const fw::Variant& value = values_[slot];
            if (!value.IsNil()) return StoredValue(value);
        }
        return {};
    }
    // Stores `value` at `slot` (nil clears it).
    void Store(std::size_t slot, const fw::Variant& value);
    // Stores the String value `text` at `slot`.
    void StoreText(std::size_t slot, std::string_view text);
    // Marks each of the `marked` slots as holding the row owner's text
    // `field`, not read yet (what a slot held before is dropped); each counts
    // as a value.
    void MarkUnread(const std::vector<std::uint32_t>& marked, std::size_t field);
    // The field of the unread text at `slot`, or -1 when it holds none.
    std::int64_t UnreadField(std::size_t slot) const noexcept {
        if (unread_ == 0 || slot >= texts_.size()) return -1;
        const std::uint64_t ref = texts_[slot];
        return ref != 0 && TextArena::IsUnreadMark(ref) ? static_cast<std::int64_t>(TextArena::FieldOfMark(ref)) : -1;
    }
    // The number of slots holding an unread text.
    std::size_t UnreadCount() const noexcept { return unread_; }
    // Stores the text read in for the unread mark at `slot` (the arena is
    // not rewritten, so the texts found before stay where they are).
    void StoreReadIn(std::size_t slot, std::string_view text);
    // Calls read(slot, field) for every slot holding an unread text, in slot
    // order; read stores the text (or clears the slot).
    template <class Read>
    void ForEachUnread(Read&& read) {
        for (std::size_t slot = 0; slot < texts_.size() && unread_ > 0; ++slot) {
            const std::uint64_t* ref = texts_.Existing(slot);
            if (ref == nullptr) {
                slot |= SlotChunks<std::uint64_t>::kChunkSize - 1;  // a chunk that does not exist
                continue;
            }
            if (*ref != 0 && TextArena::IsUnreadMark(*ref)) read(slot, TextArena::FieldOfMark(*ref));
        }
    }
    // Clears `slot`; `compact`: the text space is compacted when wasteful
    // (a caller clearing many slots compacts once, after the last).
    void Clear(std::size_t slot, bool compact = true);
    // Clears each of the `cleared` slots; the text space is not compacted
    // (the caller compacts once, after the last).
    void Clear(const std::vector<std::uint32_t>& cleared);
    // Rewrites the arena with the live texts only, once the dropped bytes
    // outweigh them.
    void CompactWhenWasteful();
    // The number of slots that hold a value.
    std::size_t Count() const noexcept { return count_; }

    // The cells' tags: kept apart from their values (storing or clearing a
    // value leaves the tag).
    SlotVariants& Tags() noexcept { return tags_; }
    const SlotVariants& Tags() const noexcept { return tags_; }

private:
    // Clears `slot` without compacting the arena; whether it held a text or
    // an unread mark.
    bool ClearSlot(std::size_t slot);
    // Drops an arena text (its bytes stay until the arena is rewritten) or
    // an unread mark.
    void DropText(std::uint64_t& ref) noexcept {
        if (TextArena::IsUnreadMark(ref)) {
            --unread_;
        } else {
            droppedBytes_ += TextArena::Length(ref);
        }
        ref = 0;
    }
    // The slot's text reference, emptied for a new text of the slot: what
    // the slot held is dropped (the new text takes its count), or a value
    // is counted.
    std::uint64_t& EmptiedTextPlace(std::size_t slot) {
        std::uint64_t& ref = texts_.Place(slot);
        if (ref != 0) {
            DropText(ref);
        } else if (fw::Variant* value = values_.Existing(slot); value != nullptr && !value->IsNil()) {
            *value = fw::Variant();
        } else {
            ++count_;
        }
        return ref;
    }

    SlotChunks<std::uint64_t> texts_;  // arena references; 0: none
    SlotChunks<fw::Variant> values_;   // every other value
    SlotVariants tags_;
    TextArena arena_;
    std::size_t count_ = 0;
    std::size_t droppedBytes_ = 0;
    std::size_t unread_ = 0;  // slots holding an unread mark
};

}  // namespace ZarvoDataView::Internal::store
