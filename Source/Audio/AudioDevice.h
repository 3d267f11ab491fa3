#pragma once

#include <string>

namespace Audio {

// One capturable source: everything played ("output"), the default input ("input") or one application.
// Two records denote the same source exactly when their ids are equal.
struct AudioDevice {
    std::wstring name;
    std::wstring id;
    std::string icon;
    bool isDefault = false;
    bool isOutput = false;
    bool isApplication = false;

    bool SameSource(const AudioDevice& other) const { return id == other.id; }
};

inline const wchar_t* const kOutputDeviceId = L"output";
inline const wchar_t* const kInputDeviceId = L"input";

}  // namespace Audio
