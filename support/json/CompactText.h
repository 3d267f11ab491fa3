#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace support {

// A text in 16 bytes: up to 15 bytes are held in place, longer texts in one exact heap block.
// Always followed by a NUL, so the text can be handed to C functions. The JSON tree keeps every
// name and string value in one, since most of them are short.
class CompactText {
public:
    CompactText() noexcept { set_inline_size(0); }
    explicit CompactText(std::string_view text) { construct(text); }
    CompactText(const CompactText& other) { construct(other.view()); }
    CompactText(CompactText&& other) noexcept {
        std::memcpy(bytes_, other.bytes_, sizeof(bytes_));
        other.set_inline_size(0);
    }
    CompactText& operator=(const CompactText& other) {
        assign(other.view());
        return *this;
    }
    CompactText& operator=(CompactText&& other) noexcept {
        if (this != &other) {
            release();
            std::memcpy(bytes_, other.bytes_, sizeof(bytes_));
            other.set_inline_size(0);
        }
        return *this;
    }
    ~CompactText() { release(); }

    // The text may be a view of this one's own.
    void assign(std::string_view text);
    void clear() noexcept {
        release();
        set_inline_size(0);
    }

    std::string_view view() const noexcept { return {data(), size()}; }
    const char* data() const noexcept { return on_heap() ? heap_data() : bytes_; }
    std::size_t size() const noexcept { return on_heap() ? heap_size() : kInlineCapacity - last_byte(); }
    bool empty() const noexcept { return size() == 0; }

private:
    static constexpr std::size_t kInlineCapacity = 15;
    static constexpr unsigned char kHeapTag = 0x80;

    // The last byte tells the two forms apart: in place it is 15 minus the size (so a text of 15
    // bytes ends in the NUL it needs); on the heap it is kHeapTag, the block's address is in the
    // first 8 bytes and its size in the next 7.
    unsigned char last_byte() const noexcept { return static_cast<unsigned char>(bytes_[kInlineCapacity]); }
    bool on_heap() const noexcept { return last_byte() == kHeapTag; }
    char* heap_data() const noexcept {
        char* block = nullptr;
        std::memcpy(&block, bytes_, sizeof(block));
        return block;
    }
    std::size_t heap_size() const noexcept;
    void set_inline_size(std::size_t size) noexcept {
        bytes_[size] = '\0';
        bytes_[kInlineCapacity] = static_cast<char>(kInlineCapacity - size);
    }
    // Over storage that holds nothing.
    void construct(std::string_view text) {
        if (text.size() > kInlineCapacity) {
            construct_on_heap(text);
            return;
        }
        if (!text.empty()) {
            std::memcpy(bytes_, text.data(), text.size());
        }
        set_inline_size(text.size());
    }
    void construct_on_heap(std::string_view text);
    void release() noexcept {
        if (on_heap()) {
            delete[] heap_data();
        }
    }

    alignas(8) char bytes_[kInlineCapacity + 1];
};

static_assert(sizeof(CompactText) == 16);

}  // namespace support
