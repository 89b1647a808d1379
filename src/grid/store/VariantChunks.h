#pragma once
// The values of one column, indexed by row slot, kept in fixed-size chunks:
// growing never moves the values already stored, and a stretch of slots
// without any value costs no chunk.

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/core/Variant.h"

namespace ZarvoDataView::Internal {

class VariantChunks {
public:
    static constexpr std::size_t kChunkBits = 12;
    static constexpr std::size_t kChunkSize = std::size_t(1) << kChunkBits;

    VariantChunks() = default;
    VariantChunks(const VariantChunks& other) { *this = other; }
    VariantChunks(VariantChunks&&) noexcept = default;
    VariantChunks& operator=(const VariantChunks& other) {
        if (this == &other) return *this;
        chunks_.clear();
        chunks_.resize(other.chunks_.size());
        for (std::size_t c = 0; c < other.chunks_.size(); ++c) {
            if (!other.chunks_[c]) continue;
            chunks_[c] = std::make_unique<fw::Variant[]>(kChunkSize);
            for (std::size_t i = 0; i < kChunkSize; ++i) chunks_[c][i] = other.chunks_[c][i];
        }
        return *this;
    }
    VariantChunks& operator=(VariantChunks&&) noexcept = default;

    // The number of slots covered (a slot at or past it holds nil).
    std::size_t size() const noexcept { return chunks_.size() << kChunkBits; }
    // The value at a slot below size(); nil when none is stored.
    const fw::Variant& operator[](std::size_t slot) const noexcept {
        const std::unique_ptr<fw::Variant[]>& chunk = chunks_[slot >> kChunkBits];
        return chunk ? chunk[slot & (kChunkSize - 1)] : Nil();
    }
    // The stored place of a slot, or null when its chunk does not exist.
    fw::Variant* Existing(std::size_t slot) noexcept {
        const std::size_t c = slot >> kChunkBits;
        if (c >= chunks_.size() || !chunks_[c]) return nullptr;
        return &chunks_[c][slot & (kChunkSize - 1)];
    }
    // The place of a slot, making its chunk when needed.
    fw::Variant& Place(std::size_t slot) {
        const std::size_t c = slot >> kChunkBits;
        if (c >= chunks_.size()) chunks_.resize(c + 1);
        if (!chunks_[c]) chunks_[c] = std::make_unique<fw::Variant[]>(kChunkSize);
        return chunks_[c][slot & (kChunkSize - 1)];
    }

private:
    static const fw::Variant& Nil() noexcept {
        static const fw::Variant nil;
        return nil;
    }
    std::vector<std::unique_ptr<fw::Variant[]>> chunks_;
};

}  // namespace ZarvoDataView::Internal
