#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace corvane::test::walk {

// A walk's parameters: its name, the user's language, the part of the walk it takes, the renderer.
struct Walk {
    const char* name;
    int language;  // App/Language
    int part;
    // Qt Quick's software renderer (-swr) instead of OpenGL.
    bool softwareRenderer = false;
};

inline void PrintTo(const Walk& walk, std::ostream* out) {
    *out << walk.name;
}

// The walk's name as the name of its test.
inline std::string WalkName(const ::testing::TestParamInfo<Walk>& info) {
    return info.param.name;
}

}  // namespace corvane::test::walk
