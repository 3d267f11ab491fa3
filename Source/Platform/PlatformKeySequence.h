#pragma once

#include "Source/Platform/ScanCode.h"

#include <cstdint>
#include <map>
#include <string>

namespace Util {

// Key names and the modifier test shared by every key sequence. Key codes are the virtual key
// codes of the stored shortcuts; X11 keysyms are mapped onto them by the keyboard hook.
class PlatformKeySequence {
public:
    // Virtual key code -> name; also the keyboard hook's filter of reportable keys.
    static const std::map<uint32_t, std::wstring> sKeyNames;

    virtual ~PlatformKeySequence() = default;

    static bool IsModifier(uint32_t scanCode);

    // The names of the non-empty target keys joined by "+". Throws std::out_of_range for a key
    // that has no name.
    virtual std::wstring ToString() const;
    virtual void Reserved() {}

    virtual bool AddKey(const ScanCode& key, KeySet& set) = 0;
    virtual void RemoveKey(uint32_t scanCode, KeySet& set) = 0;
    virtual bool Matches(const KeySet& pressed, const KeySet& target) const = 0;
    virtual bool IsEmpty(const KeySet& set) const = 0;

protected:
    virtual const KeySet& TargetKeys() const = 0;
};

}  // namespace Util
