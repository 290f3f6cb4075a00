// The roles of the six codes under the gap and missing-data settings,
// private to the analysis: every stage takes them from here.
//
//   code      missing data                take part
//   A C G T   never                       always
//   -         when gapsAsFifthState is 0  when gapsAsFifthState or countMissing is 1
//   ?         always                      when countMissing is 1
//
// A column where two rows differ is a missing-data difference when either
// code there is missing data, else a plain difference. With D the
// differing columns of a pair and M the missing-data differences among
// them, missDistance is M, and distance is D when countMissing is 1 (the
// missing-data differences count) and D - M when it is 0. With d, g, m the
// nucleotide, gap and ?-differences (? against - is m):
//   defaults: distance d+g+m, missDistance m
//   -m:       distance d+g,   missDistance m
//   -g:       distance d+g+m, missDistance g+m
//   -g -m:    distance d,     missDistance g+m
//
// A code takes part when it can add to a distance: when it is not missing
// data, or missing data is counted. A column where at most one code takes
// part (not a variable site) adds to no distance then, and holds no plain
// difference: two differing codes there include one that does not take
// part, which is missing data while missing data is not counted.
#ifndef TARVELLO_CODE_ROLES_H
#define TARVELLO_CODE_ROLES_H

#include "input/input.h"

#include <cstdint>

constexpr bool MissingDataCounts(int countMissing) {
    return countMissing == 1;
}

constexpr bool IsMissingCode(unsigned char code, int gapsAsFifthState) {
    return code == '?' || (code == '-' && gapsAsFifthState == 0);
}

constexpr bool TakesPart(unsigned char code, int gapsAsFifthState, int countMissing) {
    return MissingDataCounts(countMissing) || !IsMissingCode(code, gapsAsFifthState);
}

// The codes of a column's code set (input.h) that take part.
constexpr unsigned TakingPartCodeSet(int gapsAsFifthState, int countMissing) {
    const struct {
        unsigned char code;
        unsigned char bit;
    } codeSetBits[] = {{'A', SITE_HAS_A}, {'C', SITE_HAS_C},   {'G', SITE_HAS_G},
                       {'T', SITE_HAS_T}, {'-', SITE_HAS_GAP}, {'?', SITE_HAS_MISSING}};
    unsigned set = 0;
    for (const auto& entry : codeSetBits)
        if (TakesPart(entry.code, gapsAsFifthState, countMissing)) set |= entry.bit;
    return set;
}

// Packed rows hold a code as three bits, one in each of three bit planes:
// bits 1, 2 and 5 of its ASCII byte, so that packing is a shift and a
// movemask. A 000, C 100, G 110, T 010, - 011, ? 111 (planes 0, 1, 2).
constexpr int PLANE_ASCII_BIT[3] = {1, 2, 5};

constexpr unsigned CodeBits(unsigned char code) {
    return ((code >> PLANE_ASCII_BIT[0]) & 1u) | (((code >> PLANE_ASCII_BIT[1]) & 1u) << 1) |
           (((code >> PLANE_ASCII_BIT[2]) & 1u) << 2);
}

// The missing-data columns of a packed word of a row, from its planes 0 and
// 2: plane 2 marks - and ?, and planes 0 and 2 together ? alone. Word is
// uint64_t or a vector of them; the result goes through a pointer, as
// vector values passed by value would change the calling convention of the
// code that is not built for the vector unit.
template <int GAPS_AS_FIFTH_STATE, typename Word>
constexpr __attribute__((always_inline)) void MissingColumns(const Word& plane0, const Word& plane2, Word* missing) {
    *missing = GAPS_AS_FIFTH_STATE ? (plane2 & plane0) : plane2;
}

// The planes tell the six codes apart, and mark the missing-data codes as
// the table above has them.
constexpr bool PlanesMatchRoles() {
    const unsigned char codes[] = {'A', 'C', 'G', 'T', '-', '?'};
    for (unsigned char a : codes) {
        for (unsigned char b : codes)
            if (a != b && CodeBits(a) == CodeBits(b)) return false;
        const uint64_t plane0 = CodeBits(a) & 1u, plane2 = CodeBits(a) >> 2;
        uint64_t gapsAsFifthState = 0, gapsAsMissing = 0;
        MissingColumns<1>(plane0, plane2, &gapsAsFifthState);
        MissingColumns<0>(plane0, plane2, &gapsAsMissing);
        if ((gapsAsFifthState != 0) != IsMissingCode(a, 1) || (gapsAsMissing != 0) != IsMissingCode(a, 0))
            return false;
    }
    return true;
}
static_assert(PlanesMatchRoles(), "the bit planes disagree with the code roles");

#endif
