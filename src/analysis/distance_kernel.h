// The packed distance kernel, private to the analysis and its tests.
//
// Rows are packed over the compared columns into the three bit planes of
// code_roles.h, 64 columns a word. The six codes are distinct there, so two
// rows differ in a column exactly when one of the planes differs; the
// missing-data columns come from MissingColumns. Of the counts of
// code_roles.h the kernel takes D or D - M, whichever is the distance.
#ifndef TARVELLO_DISTANCE_KERNEL_H
#define TARVELLO_DISTANCE_KERNEL_H

#include "analysis/analysis.h"

#include <cstdint>

// The kernel is compiled for AVX2, for POPCNT and plain; the best one the
// CPU runs is taken at load time. UseKernelVersion takes another (the best
// the CPU runs when asked for more), so that the tests can run each.
enum KernelVersion { KERNEL_PLAIN, KERNEL_POPCNT, KERNEL_AVX2 };
KernelVersion BestKernelVersion();
void UseKernelVersion(KernelVersion version);

// A row is a run of blocks of 256 columns. A block is 12 words: the four
// words of plane 0, then those of plane 1, then those of plane 2; word q of
// a plane holds columns 64q to 64q + 63 of the block, column c in bit c %
// 64. Bits past the last column are 0 in every row. Rows are 32-byte
// aligned, so a plane of a block is one 256-bit vector.
const int BLOCK_COLUMNS = 256;
const int BLOCK_WORDS = 12;

struct PackedRows {
    const uint64_t* rows;  // row r starts at rows + r * blocks * BLOCK_WORDS
    int count;
    int blocks;
    int columns;  // the packed columns; blocks * 256 rounds it up
    void* storage;  // from AllocateScratch; FreePackedRows releases it
};

// A zero-filled block of bytes that can be released with free(), or the
// end of the run with the checked allocators' message for the label.
void* AllocateScratch(long long bytes, const char* label);

// Packs rows of numColumns codes each: packed row a holds codes[a][0] to
// codes[a][numColumns - 1].
PackedRows PackRows(const char* const* codes, int rowCount, int numColumns);

void FreePackedRows(PackedRows* packed);

// Sorts rows of length codes into classes of equal rows, numbered from 0
// in the order of first appearance: rows t and u share a class when their
// codes are equal and, with groups, group[t] == group[u]. Sets rowClass
// (count entries) and returns the number of classes.
int ClassesOfEqualRows(const char* const* codes, int count, int length, const int* group, int* rowClass);
// The same without groups, for rows whose hashes are known (hashes[t] of
// row t, equal for equal rows, such as those the reading makes): only rows
// of equal hashes are compared, shared among up to threads threads.
int ClassesOfEqualHashedRows(const char* const* codes, const uint64_t* hashes, int count, int length, int threads,
                             int* rowClass);

// The decision for a pair of rows (analysis.h) at the given distance.
inline unsigned char DecisionOf(int distance, int connectionLimit, bool onlyMissing) {
    return (unsigned char)((distance <= connectionLimit ? PAIR_WITHIN_LIMIT : 0) | (onlyMissing ? PAIR_ONLY_MISSING : 0));
}

// Fills decisions (count x count bytes, symmetric) for every pair of rows
// of numColumns codes, which must be distinct rows; the diagonal gets the
// decision of two equal rows (within the limit when it is 0 or more). Each
// pair stops at the first block of columns that settles both of its
// questions, and the columns are packed as far as some pair needs them.
void DecidePairs(const char* const* codes, int count, int numColumns, int gapsAsFifthState, int countMissing,
                 int connectionLimit, unsigned char* decisions);

// Fills table (count x count ints, symmetric, diagonal 0) with the distance
// of every pair of rows of numColumns codes, counted in full.
void CountPairs(const char* const* codes, int count, int numColumns, int gapsAsFifthState, int countMissing,
                int* table);

#endif
