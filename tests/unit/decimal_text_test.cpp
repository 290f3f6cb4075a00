// PutDecimal against printf's "%d" over every width and the ends of int.
#include "base/decimal_text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

void ExpectAsPrintf(int value) {
    char expected[32];
    snprintf(expected, sizeof expected, "%d", value);
    char written[LONGEST_DECIMAL + 1];
    char* end = PutDecimal(written, value);
    ASSERT_LE(end - written, LONGEST_DECIMAL);
    EXPECT_EQ(std::string(written, (size_t)(end - written)), expected) << value;
}

TEST(PutDecimal, WritesWhatPrintfWrites) {
    std::vector<int> values = {0, INT_MAX, INT_MIN, INT_MAX - 1, INT_MIN + 1};
    // Each power of ten and its neighbours, both signs: every width.
    for (long long p = 1; p <= INT_MAX; p *= 10)
        for (long long v : {p - 1, p, p + 1})
            if (v <= INT_MAX) {
                values.push_back((int)v);
                values.push_back((int)-v);
            }
    std::mt19937 random(29);
    for (int n = 0; n < 10000; n++) values.push_back((int)random());
    for (int v : values) ExpectAsPrintf(v);
}

}  // namespace
