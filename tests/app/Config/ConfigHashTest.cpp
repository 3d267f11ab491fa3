#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Source/Config/ConfigHash.h"

namespace {

// Bytes i*167+13 mod 256, as the reference script makes them.
std::string Pattern(size_t length) {
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i) {
        bytes[i] = static_cast<char>((i * 167 + 13) % 256);
    }
    return bytes;
}

struct HashVector {
    size_t length;
    uint64_t hash;
};

// Computed by tests/app/Config/config_hash_reference.py --vectors, an independent reading of the
// hash: one or more lengths from every length class, including both edges of each.
const std::vector<HashVector> kVectors = {
    {0, 11160318154034397263ULL},     {1, 7168197233717364691ULL},      {2, 46789414399924592ULL},
    {3, 13867757543140288726ULL},     {4, 8147658079848415334ULL},      {7, 17001123232360927641ULL},
    {8, 15967221867745194172ULL},     {9, 4439004668592005440ULL},      {15, 4465240958858426152ULL},
    {16, 17083974429129363470ULL},    {17, 15096896813221520249ULL},    {31, 7708632850543156392ULL},
    {32, 13683034417458593344ULL},    {33, 5196176136273897121ULL},     {63, 5004158784612087001ULL},
    {64, 5930362900237808912ULL},     {65, 10807119930032793248ULL},    {127, 5190563050690090328ULL},
    {128, 8924203257707296374ULL},    {129, 12481937434851044429ULL},   {1000, 9436938842273123636ULL},
    {61440, 17781078968493641905ULL},
};

TEST(ConfigHash, MatchesTheReferenceForEveryLengthClass) {
    for (const HashVector& vector : kVectors) {
        EXPECT_EQ(Corvane::Config::ConfigHash(Pattern(vector.length)), vector.hash) << "length " << vector.length;
    }
}

TEST(ConfigHash, DependsOnEveryByte) {
    const std::string text = Pattern(200);
    const uint64_t original = Corvane::Config::ConfigHash(text);
    for (size_t position : {size_t{0}, size_t{63}, size_t{64}, size_t{130}, size_t{199}}) {
        std::string changed = text;
        changed[position] = static_cast<char>(changed[position] ^ 1);
        EXPECT_NE(Corvane::Config::ConfigHash(changed), original) << "byte " << position;
    }
}

}  // namespace
