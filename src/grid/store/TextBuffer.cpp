#include "grid/store/TextBuffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <QFile>

#include "platform/core/Errors.h"

namespace ZarvoDataView::Internal::store {

namespace {

bool IsMapped(std::size_t capacity) { return capacity >= TextBuffer::kMappedFrom; }

// A fresh mapping of `length` bytes (a whole number of huge pages) that
// starts on a huge page boundary and is marked for huge pages; nullptr when
// the system has no room.
char* MapAligned(std::size_t length) {
    constexpr std::size_t kAlign = TextBuffer::kHugePage;
    const std::size_t reserved = length + kAlign;
    void* raw = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    char* const base = static_cast<char*>(raw);
    const auto misalignment = reinterpret_cast<std::uintptr_t>(base) & (kAlign - 1);
    char* const start = misalignment == 0 ? base : base + (kAlign - misalignment);
    if (start > base) munmap(base, static_cast<std::size_t>(start - base));
    char* const end = start + length;
    if (base + reserved > end) munmap(end, static_cast<std::size_t>(base + reserved - end));
    // Before any byte is written, so that the first write of each 2 MB takes
    // a huge page; a kernel without them keeps ordinary pages.
    madvise(start, length, MADV_HUGEPAGE);
    return start;
}

}  // namespace

TextBuffer::~TextBuffer() { Release(); }

TextBuffer::TextBuffer(TextBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept {
    if (this != &other) {
        Release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

void TextBuffer::Release() noexcept {
    if (data_ == nullptr) return;
    if (IsMapped(capacity_)) {
        munmap(data_, capacity_);
    } else {
        std::free(data_);
    }
    data_ = nullptr;
    size_ = 0;
    capacity_ = 0;
}

void TextBuffer::reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    if (!IsMapped(capacity)) {
        void* grown = std::realloc(data_, capacity);
        if (grown == nullptr) throw std::bad_alloc();
        data_ = static_cast<char*>(grown);
        capacity_ = capacity;
        return;
    }
    const std::size_t length = (capacity + kHugePage - 1) / kHugePage * kHugePage;
    char* const fresh = MapAligned(length);
    if (fresh == nullptr) throw std::bad_alloc();
    if (IsMapped(capacity_)) {
        // The written pages move to the head of the new mapping (huge pages
        // whole, both ends being aligned): no byte is copied.
        if (mremap(data_, capacity_, capacity_, MREMAP_MAYMOVE | MREMAP_FIXED, fresh) == MAP_FAILED) {
            std::memcpy(fresh, data_, size_);
            munmap(data_, capacity_);
        }
    } else if (data_ != nullptr) {
        std::memcpy(fresh, data_, size_);
        std::free(data_);
    }
    data_ = fresh;
    capacity_ = length;
}

char* TextBuffer::Room(std::size_t count) {
    if (capacity_ - size_ < count) {
        constexpr std::size_t kSmallest = 256;
        reserve(std::max({size_ + count, capacity_ * 2, kSmallest}));
    }
    return data_ + size_;
}

void TextBuffer::append(std::string_view bytes) {
    if (bytes.empty()) return;
    std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
    size_ += bytes.size();
}

TextBuffer TextBuffer::FromFile(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) throw fw::IOException("Cannot read the file " + path);
    TextBuffer text;
    // One byte more than the file, so that the read that finds its end needs
    // no room of its own.
    text.reserve(static_cast<std::size_t>(std::max<qint64>(file.size(), 0)) + 1);
    constexpr std::size_t kBlock = std::size_t(1) << 20;
    for (;;) {
        const std::size_t room = text.capacity() - text.size();
        const std::size_t want = std::min(room == 0 ? kBlock : room, kBlock);
        const qint64 got = file.read(text.Room(want), static_cast<qint64>(want));
        if (got < 0) throw fw::IOException("Cannot read the file " + path);
        if (got == 0) break;
        text.Commit(static_cast<std::size_t>(got));
    }
    return text;
}

std::streamsize TextBufferSink::xsputn(const char* s, std::streamsize n) {
    text_.append(std::string_view(s, static_cast<std::size_t>(n)));
    return n;
}

TextBufferSink::int_type TextBufferSink::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    text_.append(std::string_view(&byte, 1));
    return c;
}

}  // namespace ZarvoDataView::Internal::store
