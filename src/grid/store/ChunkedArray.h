#pragma once
// A growable array kept in fixed-size chunks: appending never moves the
// elements already there (no copy of the whole array and no doubling of its
// memory when it grows), and an element is reached with one more indirection.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace ZarvoDataView::Internal {

template <class T, std::size_t ChunkBits = 12>
class ChunkedArray {
public:
    static constexpr std::size_t kChunkSize = std::size_t(1) << ChunkBits;

    ChunkedArray() = default;
    ChunkedArray(const ChunkedArray& other) { *this = other; }
    ChunkedArray(ChunkedArray&&) noexcept = default;
    ChunkedArray& operator=(const ChunkedArray& other) {
        if (this == &other) return *this;
        chunks_.clear();
        for (const auto& chunk : other.chunks_) {
            chunks_.push_back(std::make_unique<T[]>(kChunkSize));
            std::copy(chunk.get(), chunk.get() + kChunkSize, chunks_.back().get());
        }
        size_ = other.size_;
        return *this;
    }
    ChunkedArray& operator=(ChunkedArray&&) noexcept = default;

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    T& operator[](std::size_t i) noexcept { return chunks_[i >> ChunkBits][i & (kChunkSize - 1)]; }
    const T& operator[](std::size_t i) const noexcept { return chunks_[i >> ChunkBits][i & (kChunkSize - 1)]; }

    // Appends a value-initialised element and returns it.
    T& emplace_back() {
        if (size_ == chunks_.size() * kChunkSize) chunks_.push_back(std::make_unique<T[]>(kChunkSize));
        T& element = (*this)[size_++];
        element = T{};
        return element;
    }
    void clear() noexcept {
        chunks_.clear();
        chunks_.shrink_to_fit();
        size_ = 0;
    }

private:
    std::vector<std::unique_ptr<T[]>> chunks_;
    std::size_t size_ = 0;
};

}  // namespace ZarvoDataView::Internal
