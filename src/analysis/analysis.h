// Collapsing analysis: variable sites, pairwise distances, haplotypes and
// the collapsing-paradox warnings. Each stage runs once per run, in this
// order, over the run state (run.h).
#ifndef TARVELLO_ANALYSIS_H
#define TARVELLO_ANALYSIS_H

#include <cstdint>
#include <vector>
#include <cstdio>

struct SequenceRecord;

// Byte loops over the whole alignment are compiled for AVX2 as well, and
// the CPU picks the version at load time.
#if (defined(__x86_64__) || defined(__i386__)) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define WIDE_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef WIDE_VECTOR_CLONES
#define WIDE_VECTOR_CLONES
#endif

// Marks run.isVariableSite: a site is variable when its column holds two
// different codes that take part under the settings (A C G T always; - when
// gapsAsFifthState or countMissing is 1; ? when countMissing is 1).
// Returns the alignment reduced to the variable sites; its nsites is their
// number.
SequenceRecord* GetVariableSites(SequenceRecord* alignment, int gapsAsFifthState, int countMissing);

// Fills run.distance and run.missDistance for every pair of sequences.
// With d, g, m the nucleotide, gap and missing-data differences of a pair:
//   defaults: distance d+g+m, missDistance m
//   -m:       distance d+g,   missDistance m
//   -g:       distance d+g+m, missDistance g+m
//   -g -m:    distance d,     missDistance g+m
void ComputeDistances();

// Greedy pass in input order: sets run.uniqueSeq, run.hapFreq and
// run.numHaplotypes. Sequence j > r belongs to the haplotype of
// representative r when distance[r][j] <= connectionLimit.
void FindHaplotypes();

// The body of the warning section: the pairs that differ only by missing
// data, or "There are no warnings". Sets run.hasWarnings.
void CheckParadoxes(FILE* stream);

// A link of the haplotype network: haplotypes a < b (positions in the
// distance table, counted from 0), steps sites apart.
struct NetworkLink {
    int a, b, steps;
};

// The minimum spanning network of count haplotypes: the union of all their
// minimum spanning trees. distance is a count x count table of int rows,
// laid out as run.distance (distance[i][j] == distance[j][i] >= 0; the
// diagonal is not read). Pairs are taken in increasing distance, and at
// each distance every pair whose haplotypes are not yet joined by shorter
// links becomes a link; the pairs of one distance are all tested before
// any of them joins, so ties that close a cycle are all kept. Links of 0
// steps join identical haplotypes. The links come sorted by steps, then a,
// then b; none for fewer than two haplotypes. Pairs are bucketed by
// distance (sorted when the distances span more values than there are
// pairs), so the cost is a few passes over the table.
std::vector<NetworkLink> MinimumSpanningNetwork(const int* const* distance, int count);

// The packed distance kernel, exposed for its tests.
//
// Each row is packed over the compared columns into three bit planes of
// wordsPerPlane 64-bit words each (plane p of row r starts at
// rows + (r * 3 + p) * wordsPerPlane). A code's three bits are bits 1, 2
// and 5 of its ASCII byte: A 000, C 100, G 110, T 010, - 011, ? 111 (planes
// 0, 1, 2); padding bits are 0 in every row. For the pair (i, j) the kernel
// counts the differing columns and, of those, the ones where one side is ?
// (gapsAsFifthState 1) or where either side is - or ? (gapsAsFifthState 0).
struct PackedRows {
    const uint64_t* rows;  // 32-byte aligned, inside storage
    int count;
    int wordsPerPlane;  // a multiple of 4
    uint64_t* storage;  // allocated with new[]; the caller deletes it
};

unsigned CodeBits(unsigned char code);

// A run of neighbouring columns taken from a row: columns from .. from +
// length - 1 go to places to .. to + length - 1.
struct ColumnRun {
    int from, to, length;
};

// The runs of an increasing list of columns.
std::vector<ColumnRun> ColumnRuns(const int* columns, int count);

// Copies the runs' columns of row into out, a run at a time, so that a list
// of mostly neighbouring columns is copied at memory speed and a sparse one
// costs a byte a column.
void GatherColumns(const char* row, const std::vector<ColumnRun>& runs, char* out);

// Packs the given columns of every row into planes.
PackedRows PackColumns(const SequenceRecord* alignment, int ntaxa, const int* columns, int numColumns);

// Fills distance and missDistance (ntaxa x ntaxa, symmetric, diagonal left
// alone) from the packed rows under the two settings.
void ComputePackedDistances(const PackedRows* packed, int gapsAsFifthState, int countMissing, int** distance,
                            int** missDistance);

// The same counts site by site, for the tests to compare against.
void ComputeDistancesPlain(const SequenceRecord* alignment, int ntaxa, int nsites, int gapsAsFifthState,
                           int countMissing, int** distance, int** missDistance);

#endif
