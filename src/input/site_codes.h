// The site codes: what every byte of a row stands for, in one table that
// the site-code rule (alignment.cpp), the rows in place (rows_in_place.cpp)
// and the row readers of the dialects (dialect_rows.h) read. Their vector
// lookups, which cannot read a table byte by byte, are checked against it
// by static_assert where they stand. Private to the input subsystem.
#ifndef TARVELLO_INPUT_SITE_CODES_H
#define TARVELLO_INPUT_SITE_CODES_H

#include "base/text_stream.h"
#include "input/input.h"

// What the site-code rule does with a byte once it is upper-cased: a
// nucleotide is stored upper-cased (U as T), a gap as -, a missing code as ?, a
// match code . copies the first sequence's code (in the first sequence
// itself it is an unknown code), and any other byte is stored as ? and
// marks its site ambiguous.
enum SiteCodeKind : unsigned char { NUCLEOTIDE_CODE, GAP_CODE, MISSING_CODE, MATCH_CODE, AMBIGUOUS_CODE };

struct SiteCode {
    unsigned char kind;        // SiteCodeKind
    unsigned char nucleotide;  // A C G T for A C G T a c g t, T for U u, else 0
    // The code-set bit (SITE_HAS_A ...) of the six codes as the rule
    // stores them (A C G T - ?), else 0: a byte with a bit stands in a row
    // as it is.
    unsigned char setBit;
    // 1 for what a row of the dialect readings may hold besides white
    // space: an ASCII letter, -, ? or . (the rule then decides the rest).
    unsigned char inRow;
    // 1 for a letter that no nucleotide code uses (E F I J L O P Q Z, either
    // case), as in a protein alignment: the file is refused once read.
    unsigned char foreign;
};

struct SiteCodeTable {
    SiteCode code[256];
};

constexpr SiteCode SiteCodeOf(int byte) {
    const int upper = ToUpper(byte);
    SiteCode code = {AMBIGUOUS_CODE, 0, 0, 0, 0};
    if (upper == 'A' || upper == 'C' || upper == 'G' || upper == 'T') {
        code.kind = NUCLEOTIDE_CODE;
        code.nucleotide = (unsigned char)upper;
    } else if (upper == 'U') {
        // RNA's U is DNA's T.
        code.kind = NUCLEOTIDE_CODE;
        code.nucleotide = 'T';
    } else if (upper == '-') {
        code.kind = GAP_CODE;
    } else if (upper == '?') {
        code.kind = MISSING_CODE;
    } else if (upper == '.') {
        code.kind = MATCH_CODE;
    }
    switch (byte) {
        case 'A': code.setBit = SITE_HAS_A; break;
        case 'C': code.setBit = SITE_HAS_C; break;
        case 'G': code.setBit = SITE_HAS_G; break;
        case 'T': code.setBit = SITE_HAS_T; break;
        case '-': code.setBit = SITE_HAS_GAP; break;
        case '?': code.setBit = SITE_HAS_MISSING; break;
        default: break;
    }
    code.inRow = (upper >= 'A' && upper <= 'Z') || byte == '-' || byte == '?' || byte == '.';
    code.foreign = upper == 'E' || upper == 'F' || upper == 'I' || upper == 'J' || upper == 'L' || upper == 'O' ||
                   upper == 'P' || upper == 'Q' || upper == 'Z';
    return code;
}

constexpr SiteCodeTable MakeSiteCodeTable() {
    SiteCodeTable table = {};
    for (int byte = 0; byte < 256; byte++) table.code[byte] = SiteCodeOf(byte);
    return table;
}

inline constexpr SiteCodeTable SITE_CODES = MakeSiteCodeTable();

// The code of byte ch (0 to 255).
inline const SiteCode& SiteCodeAt(int ch) { return SITE_CODES.code[ch & 0xFF]; }

#endif
