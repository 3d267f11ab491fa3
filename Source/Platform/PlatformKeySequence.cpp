#include "Source/Platform/PlatformKeySequence.h"

namespace Util {

const std::map<uint32_t, std::wstring> PlatformKeySequence::sKeyNames = {
    {0, L"A"},
    {1, L"S"},
    {2, L"D"},
    {3, L"F"},
    {4, L"H"},
    {5, L"G"},
    {6, L"Z"},
    {7, L"X"},
    {8, L"C"},
    {9, L"V"},
    {11, L"B"},
    {12, L"Q"},
    {13, L"W"},
    {14, L"E"},
    {15, L"R"},
    {16, L"Y"},
    {17, L"T"},
    {18, L"1"},
    {19, L"2"},
    {20, L"3"},
    {21, L"4"},
    {22, L"6"},
    {23, L"5"},
    {24, L"="},
    {25, L"9"},
    {26, L"7"},
    {27, L"-"},
    {28, L"8"},
    {29, L"0"},
    {30, L"]"},
    {31, L"O"},
    {32, L"U"},
    {33, L"["},
    {34, L"I"},
    {35, L"P"},
    {36, L"RETURN"},
    {37, L"L"},
    {38, L"J"},
    {39, L"'"},
    {40, L"K"},
    {41, L";"},
    {42, L"\\"},
    {43, L","},
    {44, L"/"},
    {45, L"N"},
    {46, L"M"},
    {47, L"."},
    {48, L"TAB"},
    {49, L"SPACE"},
    {50, L"`"},
    {51, L"DELETE"},
    {53, L"ESCAPE"},
    {54, L"RIGHT_COMMAND"},
    {55, L"COMMAND"},
    {56, L"SHIFT"},
    {57, L"CAPS_LOCK"},
    {58, L"ALTERNATE"},
    {59, L"CONTROL"},
    {60, L"RIGHT_SHIFT"},
    {61, L"RIGHT_OPTION"},
    {62, L"RIGHT_CONTROL"},
    {63, L"FUNCTION"},
    {64, L"F17"},
    {65, L"KP_DECIMAL"},
    {67, L"KP_MULTIPLY"},
    {69, L"KP_PLUS"},
    {71, L"KP_CLEAR"},
    {72, L"VOLUME_UP"},
    {73, L"VOLUME_DOWN"},
    {74, L"MUTE"},
    {75, L"KP_DIVIDE"},
    {76, L"KP_ENTER"},
    {78, L"KP_MINUS"},
    {79, L"F18"},
    {80, L"F19"},
    {81, L"KP_EQUALS"},
    {82, L"KP_0"},
    {83, L"KP_1"},
    {84, L"KP_2"},
    {85, L"KP_3"},
    {86, L"KP_4"},
    {87, L"KP_5"},
    {88, L"KP_6"},
    {89, L"KP_7"},
    {90, L"F20"},
    {91, L"KP_8"},
    {92, L"KP_9"},
    {96, L"F5"},
    {97, L"F6"},
    {98, L"F7"},
    {99, L"F3"},
    {100, L"F8"},
    {101, L"F9"},
    {103, L"F11"},
    {105, L"F13"},
    {106, L"F16"},
    {107, L"F14"},
    {109, L"F10"},
    {111, L"F12"},
    {113, L"F15"},
    {114, L"HELP"},
    {115, L"HOME"},
    {116, L"PAGE_UP"},
    {117, L"FORWARD_DELETE"},
    {118, L"F4"},
    {119, L"END"},
    {120, L"F2"},
    {121, L"PAGE_DOWN"},
    {122, L"F1"},
    {123, L"LEFT_ARROW"},
    {124, L"RIGHT_ARROW"},
    {125, L"DOWN_ARROW"},
    {126, L"UP_ARROW"},
};

bool PlatformKeySequence::IsModifier(uint32_t scanCode) {
    // Scan codes 55..63 are virtual keys 54..62; the mask leaves out Caps Lock (57).
    const uint32_t offset = scanCode - 55;
    return offset < 9 && ((0x1F7u >> offset) & 1u) != 0;
}

std::wstring PlatformKeySequence::ToString() const {
    std::wstring text;
    for (const ScanCode& key : TargetKeys()) {
        if (key.code == 0) {
            continue;
        }
        if (!text.empty()) {
            text += L"+";
        }
        text += sKeyNames.at(key.code - 1);
    }
    return text;
}

}  // namespace Util
