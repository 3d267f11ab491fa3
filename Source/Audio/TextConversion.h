#pragma once

#include <string>

namespace Audio {

// UTF-8 and wide text (UTF-32 on this platform) for device names and ids; bad sequences become U+FFFD.
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);

}  // namespace Audio
