#pragma once

#include <string>

namespace Corvane {

// The block-building game runs in a Java runtime whose windows carry changing titles: every window
// whose title names it maps to one game with the path "java" and the name "Minecraft". It holds
// when the game is hosted (sandbox target set), the name contains "Minecraft" and the program is
// a Java runtime, that is the path's last component is "java" (runtimes live in versioned folders
// such as /usr/lib/jvm/java-17-openjdk-amd64/bin/java, so the first "java" of the path says nothing).
bool IsMinecraft(const std::wstring& name, const std::wstring& path, const std::wstring& sandboxTarget);

// Applies the rule: on a match the name becomes "Minecraft" and the path "java"; returns whether it held.
bool ApplyMinecraftRule(std::wstring& name, std::wstring& path, const std::wstring& sandboxTarget);

}  // namespace Corvane
