// Collapsing analysis: variable sites, pairwise distances, haplotypes and
// the collapsing-paradox warnings. Each stage runs once per run, in this
// order, over the run state (run.h).
#ifndef TARVELLO_ANALYSIS_H
#define TARVELLO_ANALYSIS_H

#include "base/run_state.h"

#include <cstdio>
#include <vector>

struct SequenceRecord;

// The codes that take part, the missing-data differences and the distance
// and missDistance of a pair under the settings are those of code_roles.h.

// Marks run.isVariableSite: a site is variable when its column holds two
// different codes that take part under the settings. Returns the
// alignment reduced to the variable sites; its nsites is their number.
// Past the limits (PastTheLimits) its rows are gathered only for the
// haplotype file of -v (printAllSites 0), the one stage that reads them
// then; otherwise they are left unfilled.
SequenceRecord* GetVariableSites(SequenceRecord* alignment, int gapsAsFifthState, int countMissing);

// Decides every pair of sequences for the later stages: whether it is
// within the connection limit (distance <= connectionLimit) and whether it
// differs only by missing data (missDistance > 0 and every difference is
// missing data). It compares the rows of run.varAlignment (the variable
// sites), after GetVariableSites; equal rows are decided once, as one row
// class. Sets run.rowClass, run.numRowClasses and run.pairDecisions.
// Past the limits the classes are those of equal whole rows, and only
// their pairs whose decision is not 0 are decided and kept, as lists
// (run_state.h); run.pairDecisions is then null.
void ComputeDistances();

// The decision for a pair of row classes (run.pairDecisions), a byte of
// these bits.
const unsigned char PAIR_WITHIN_LIMIT = 1;  // distance <= connectionLimit
const unsigned char PAIR_ONLY_MISSING = 2;  // the rows differ, and only by missing data

// 1 when the alignment is past the limits (only with --no-limits): the
// decisions are then kept as lists of the pairs that are not 0.
int PastTheLimits();

// The decision of two row classes past the limits.
unsigned char SparsePairDecision(int firstClass, int secondClass);

// Past the limits: the sequences after sequence whose decision with it has
// the bit (PAIR_*), ascending, into partners.
void LaterPartners(int sequence, unsigned char bit, std::vector<int>* partners);

inline unsigned char PairDecision(int first, int second) {
    if (run.pairDecisions == nullptr) return SparsePairDecision(run.rowClass[first], run.rowClass[second]);
    return run.pairDecisions[(size_t)run.rowClass[first] * (size_t)run.numRowClasses + (size_t)run.rowClass[second]];
}

// The membership rule: 1 when sequence comes after representative and the
// pair is within the connection limit, else 0. After ComputeDistances.
inline int IsHaplotypeMember(int representative, int sequence) {
    return sequence > representative && (PairDecision(representative, sequence) & PAIR_WITHIN_LIMIT) != 0;
}

// 1 when the pair differs, but only by missing data. After ComputeDistances.
inline int DiffersOnlyByMissingData(int first, int second) {
    return (PairDecision(first, second) & PAIR_ONLY_MISSING) != 0;
}

// Greedy pass in input order: sets run.uniqueSeq, run.hapFreq and
// run.numHaplotypes, and lists the members of every haplotype in
// run.memberStart and run.haplotypeMembers (run_state.h): sequence j
// belongs to the haplotype of representative r when IsHaplotypeMember(r, j).
void FindHaplotypes();

// The counting rule of every count per haplotype that adds up to the
// number of sequences (the groups' tables): a sequence counts in the first
// haplotype (the lowest number) whose member list holds it; under the
// defaults that is its only one. Sets run.countedHaplotype. After
// FindHaplotypes.
void CountEachSequenceOnce();

// The diversity statistics of --stats (statistics.h): the row of all
// sequences, then one per group when groups are given, each with the
// sequences' counted haplotypes, under complete deletion or with
// settings.pairwiseDeletion pairwise deletion. Sets run.statistics and
// run.numStatisticsRows. After CountEachSequenceOnce.
void ComputeStatistics();

// The body of the warning section: the pairs that differ only by missing
// data, or "There are no warnings". Sets run.hasWarnings.
void CheckParadoxes(FILE* stream);

// The distance of every pair of the given sequences, counted in full under
// the run's settings (after GetVariableSites): table[a * count + b] for
// sequences rows[a] and rows[b] (count x count ints; symmetric, diagonal
// 0). Meant for the few representatives of the haplotypes.
void CountRepresentativeDistances(const int* rows, int count, int* table);

// Disjoint sets of haplotypes, for joining them link by link: parent[x] ==
// x marks a root; the root of x's set is returned (paths are halved on the
// way, which leaves the sets as they are).
inline int FindSetRoot(std::vector<int>* parent, int x) {
    std::vector<int>& up = *parent;
    while (up[x] != x) {
        up[x] = up[up[x]];
        x = up[x];
    }
    return x;
}

// A link of the haplotype network: haplotypes a < b (positions in the
// distance table, counted from 0), steps sites apart.
struct NetworkLink {
    int a, b, steps;
};

// The order the networks give their links in: steps, then a, then b.
inline bool LinkComesFirst(const NetworkLink& x, const NetworkLink& y) {
    if (x.steps != y.steps) return x.steps < y.steps;
    return x.a != y.a ? x.a < y.a : x.b < y.b;
}

// The minimum spanning network of count haplotypes: the union of all their
// minimum spanning trees. distance is a count x count table laid out as
// CountRepresentativeDistances fills it (distance[a * count + b] ==
// distance[b * count + a] >= 0); only the pairs a < b are read. Pairs are
// taken in increasing distance, and at each distance every pair whose
// haplotypes are not yet joined by shorter links becomes a link; the pairs
// of one distance are all tested before any of them joins, so ties that
// close a cycle are all kept. Links of 0 steps join identical haplotypes.
// The links come sorted by steps, then a, then b; none for fewer than two
// haplotypes. Pairs are bucketed by distance (sorted when the distances
// span more values than there are pairs), so the cost is a few passes over
// the table.
std::vector<NetworkLink> MinimumSpanningNetwork(const int* distance, int count);

#endif
