#pragma once
// A growable run of bytes for a whole document's text (the XML form written
// to memory, or a file read into memory for ReadXML).
//
// A text of a few megabytes and more is mapped straight from the system, its
// start on a 2 MB boundary, and marked for transparent huge pages before any
// of it is written: filling 250 MB then takes a few hundred page faults in
// place of some 64,000 (each one dear on a virtual machine). Growing such a
// text moves its pages to a larger mapping rather than copying its bytes, and
// the room reserved but never written costs no memory. A smaller text lives
// on the heap. Where the system gives no huge pages the text is mapped all
// the same, in ordinary pages.

#include <cstddef>
#include <streambuf>
#include <string>
#include <string_view>

namespace ZarvoDataView::Internal::store {

class TextBuffer {
public:
    // From this capacity on the text is mapped rather than on the heap.
    static constexpr std::size_t kMappedFrom = std::size_t(4) << 20;
    // The huge page size the mapped capacities are rounded to.
    static constexpr std::size_t kHugePage = std::size_t(2) << 20;

    TextBuffer() noexcept = default;
    ~TextBuffer();
    TextBuffer(TextBuffer&& other) noexcept;
    TextBuffer& operator=(TextBuffer&& other) noexcept;
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    // The text of the file at `path`, read straight into a buffer of the
    // file's size (fw::IOException when the file cannot be read).
    static TextBuffer FromFile(const std::string& path);

    const char* data() const noexcept { return data_; }
    std::size_t size() const noexcept { return size_; }
    std::size_t capacity() const noexcept { return capacity_; }
    bool empty() const noexcept { return size_ == 0; }
    std::string_view view() const noexcept { return {data_, size_}; }

    // Makes room for at least `capacity` bytes in all (std::bad_alloc when
    // the system has none).
    void reserve(std::size_t capacity);
    void append(std::string_view bytes);
    // Room for `count` more bytes after the text, for the caller to write
    // and then add with Commit.
    char* Room(std::size_t count);
    void Commit(std::size_t count) noexcept { size_ += count; }
    void clear() noexcept { size_ = 0; }

private:
    void Release() noexcept;

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// A stream buffer that appends what is written to a TextBuffer (for
// WriteXML); without a size hint the buffer doubles as it grows.
class TextBufferSink : public std::streambuf {
public:
    explicit TextBufferSink(TextBuffer& text) : text_(text) {}

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int_type overflow(int_type c) override;

private:
    TextBuffer& text_;
};

}  // namespace ZarvoDataView::Internal::store
