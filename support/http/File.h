#pragma once

#include <cstddef>
#include <string>

namespace support {

// In-memory file uploaded as the single part of a multipart form. The request only points at
// it: the caller keeps it alive until the final callback has run.
struct File {
    std::string content;

    const char* data() const { return content.data(); }
    size_t length() const { return content.size(); }
};

}  // namespace support
