#include "support/json/CompactText.h"

#include <functional>
#include <new>

namespace support {

namespace {

constexpr std::size_t kSizeBytes = 7;
constexpr std::uint64_t kMaxHeapSize = (std::uint64_t{1} << (8 * kSizeBytes)) - 1;

}  // namespace

void CompactText::assign(std::string_view text) {
    const char* own = data();
    const std::less_equal<const char*> not_after;
    if (not_after(own, text.data()) && not_after(text.data(), own + size())) {
        // A view of this text: built aside before the old text goes.
        CompactText replacement(text);
        *this = std::move(replacement);
        return;
    }
    clear();
    construct(text);
}

std::size_t CompactText::heap_size() const noexcept {
    std::uint64_t size = 0;
    for (std::size_t i = 0; i < kSizeBytes; ++i) {
        size |= std::uint64_t{static_cast<unsigned char>(bytes_[sizeof(char*) + i])} << (8 * i);
    }
    return static_cast<std::size_t>(size);
}

void CompactText::construct_on_heap(std::string_view text) {
    if (text.size() > kMaxHeapSize) {
        throw std::bad_alloc();
    }
    char* block = new char[text.size() + 1];
    std::memcpy(block, text.data(), text.size());
    block[text.size()] = '\0';
    std::memcpy(bytes_, &block, sizeof(block));
    for (std::size_t i = 0; i < kSizeBytes; ++i) {
        bytes_[sizeof(char*) + i] = static_cast<char>((text.size() >> (8 * i)) & 0xFF);
    }
    bytes_[kInlineCapacity] = static_cast<char>(kHeapTag);
}

}  // namespace support
