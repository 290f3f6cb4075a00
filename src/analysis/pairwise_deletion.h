// Pairwise deletion, private to the statistics: for every pair of
// sequences, the sites where both have a base, and those of them where the
// bases differ.
#ifndef TARVELLO_ANALYSIS_PAIRWISE_DELETION_H
#define TARVELLO_ANALYSIS_PAIRWISE_DELETION_H

#include <vector>

// The loop that compares the pairs: the best the CPU runs is taken at load
// time; UsePairCounter takes another (the best the CPU runs when asked for
// more), so that the tests can run each.
enum PairCounter { PAIRS_PLAIN, PAIRS_POPCNT, PAIRS_AVX2, PAIRS_AVX512 };
PairCounter BestPairCounter();
void UsePairCounter(PairCounter version);

struct PairwiseSums {
    double ratioSum;             // the sum over the pairs that compare a site of differences / sites compared
    long long pairsWithoutSites; // the pairs that compare no site
    long long comparedSites;     // the sites compared, summed over the pairs
};

// Over the count rows of nsites codes and sitesOutside more sites where
// every sequence has the same base. informative lists, in increasing order,
// the sites of the rows where two pairs may compare or differ differently;
// at each of their other sites either every pair compares two equal bases
// (there are sharedSites of those) or no pair compares two bases. The pairs
// are compared on packed rows (distance_kernel.h).
PairwiseSums SumPairRatios(const char* const* rows, int count, int nsites, const std::vector<int>& informative,
                           long long sharedSites, long long sitesOutside);

#endif
