#pragma once
// Values indexed by row slot, kept in fixed-size chunks: growing never moves
// the values already stored, and a stretch of slots without any value costs
// no chunk (a slot without a chunk reads as a value-initialised T).

#include <cstddef>
#include <memory>
#include <vector>

namespace ZarvoDataView::Internal {

template <class T>
class SlotChunks {
public:
    static constexpr std::size_t kChunkBits = 12;
    static constexpr std::size_t kChunkSize = std::size_t(1) << kChunkBits;

    SlotChunks() = default;
    SlotChunks(const SlotChunks& other) { *this = other; }
    SlotChunks(SlotChunks&&) noexcept = default;
    SlotChunks& operator=(const SlotChunks& other) {
        if (this == &other) return *this;
        chunks_.clear();
        chunks_.resize(other.chunks_.size());
        for (std::size_t c = 0; c < other.chunks_.size(); ++c) {
            if (!other.chunks_[c]) continue;
            chunks_[c] = std::make_unique<T[]>(kChunkSize);
            for (std::size_t i = 0; i < kChunkSize; ++i) chunks_[c][i] = other.chunks_[c][i];
        }
        return *this;
    }
    SlotChunks& operator=(SlotChunks&&) noexcept = default;

    // The number of slots covered (a slot at or past it holds nil).
    std::size_t size() const noexcept { return chunks_.size() << kChunkBits; }
    // The value at a slot below size(); T{} when its chunk does not exist.
    const T& operator[](std::size_t slot) const noexcept {
        const std::unique_ptr<T[]>& chunk = chunks_[slot >> kChunkBits];
        return chunk ? chunk[slot & (kChunkSize - 1)] : Nil();
    }
    // The stored place of a slot, or null when its chunk does not exist.
    T* Existing(std::size_t slot) noexcept {
        const std::size_t c = slot >> kChunkBits;
        if (c >= chunks_.size() || !chunks_[c]) return nullptr;
        return &chunks_[c][slot & (kChunkSize - 1)];
    }
    // The place of a slot, making its chunk when needed.
    T& Place(std::size_t slot) {
        const std::size_t c = slot >> kChunkBits;
        if (c >= chunks_.size()) chunks_.resize(c + 1);
        if (!chunks_[c]) chunks_[c] = std::make_unique<T[]>(kChunkSize);
        return chunks_[c][slot & (kChunkSize - 1)];
    }

private:
    static const T& Nil() noexcept {
        static const T nil{};
        return nil;
    }
    std::vector<std::unique_ptr<T[]>> chunks_;
};

}  // namespace ZarvoDataView::Internal
