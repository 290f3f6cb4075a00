// The pair decisions of many distinct rows, private to the analysis and its
// tests: only the pairs whose decision is not 0 are kept, and only the
// pairs that may have such a decision are compared.
//
// The rows are held as their differences from a consensus row (sparse
// rows), and compared by walking two such lists. The candidates come from a
// pigeonhole index: the columns are cut into blocks, and two rows at most t
// plain differences apart agree on every block but t at most. Any t + 1
// blocks therefore hold one where they agree, with missing data in it
// standing for any code: a row's candidates are the rows that share its
// codes there exactly, and those with missing data there ("wild" in it).
//   - Missing data counted (the defaults, -g): distance is every differing
//     column, so the pairs within a limit l >= 0 share a block of l + 1
//     exactly, wild or not. Two distinct rows are never within 0 then.
//   - Missing data not counted (-m, -g -m): the pairs within the limit are
//     those of at most l plain differences, found with the wild rows.
//   - The pairs that differ only by missing data have no plain difference
//     (t = 0); with missing data counted they are looked for apart, from
//     the rows that hold missing data, as only those can be in such a pair.
// A row with fewer blocks free of missing data than it needs is compared
// with every other row, so the candidates are complete whatever the data.
#ifndef TARVELLO_CANDIDATE_PAIRS_H
#define TARVELLO_CANDIDATE_PAIRS_H

#include <vector>

// A pair of rows first < second and its decision (analysis.h), not 0.
struct DecidedPair {
    int first;
    int second;
    unsigned char decision;
};

// The pairs of the count distinct rows of numColumns codes whose decision
// is not 0, ordered by first, then second. The work is shared by threads;
// the result does not depend on their number.
std::vector<DecidedPair> DecideCandidatePairs(const char* const* codes, int count, int numColumns, int gapsAsFifthState,
                                              int countMissing, int connectionLimit, int threads);

#endif
