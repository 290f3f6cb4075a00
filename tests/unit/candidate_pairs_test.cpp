// The pigeonhole candidates against every pair: on random distinct rows,
// the pairs whose decision is not 0 must be exactly those the dense kernel
// decides so, with the same decisions, under the four settings, at limits
// below, at and above the blocks the index can cut, and for any number of
// threads.
#include "analysis/candidate_pairs.h"
#include "analysis/distance_kernel.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Rows descending from each other with few changes, some with a run of
// missing data or gaps, some with missing data scattered: the pairs within
// small limits and the pairs that differ only by missing data are many.
std::vector<std::string> TreeRows(int count, int columns, unsigned seed) {
    std::mt19937 random(seed);
    const char nucleotides[] = "ACGT";
    std::vector<std::string> truth;
    std::string root((size_t)columns, 'A');
    for (char& code : root) code = nucleotides[random() % 4];
    for (int t = 0; t < count; t++) {
        std::string row = t == 0 ? root : truth[random() % truth.size()];
        for (int m = (int)(random() % 3); m > 0; m--) row[random() % (unsigned)columns] = nucleotides[random() % 4];
        truth.push_back(row);
    }
    std::vector<std::string> rows;
    for (std::string row : truth) {
        const unsigned kind = (unsigned)(random() % 10);
        if (kind < 3) {
            // A run of ? or -, as a read that missed a stretch.
            const unsigned start = (unsigned)(random() % (unsigned)columns), length = (unsigned)(1 + random() % 40);
            for (unsigned k = start; k < start + length && k < (unsigned)columns; k++) row[k] = kind == 0 ? '-' : '?';
        } else if (kind == 3) {
            // Missing data everywhere: a row no block is free of.
            for (int k = 0; k < columns; k += 1 + (int)(random() % 12)) row[(size_t)k] = random() % 2 ? '?' : '-';
        }
        rows.push_back(row);
    }
    return rows;
}

// Rows of a few random columns over the six codes: every kind of pair.
std::vector<std::string> RandomRows(int count, int columns, unsigned seed) {
    std::mt19937 random(seed);
    const char codes[] = "ACGT-?";
    std::vector<std::string> rows((size_t)count, std::string((size_t)columns, 'A'));
    for (std::string& row : rows)
        for (char& code : row) code = random() % 3 == 0 ? codes[random() % 6] : 'A';
    return rows;
}

std::vector<std::string> Distinct(const std::vector<std::string>& rows) {
    std::set<std::string> seen;
    std::vector<std::string> distinct;
    for (const std::string& row : rows)
        if (seen.insert(row).second) distinct.push_back(row);
    return distinct;
}

void ExpectSameAsEveryPair(const std::vector<std::string>& rows, const std::string& label) {
    const int count = (int)rows.size();
    const int columns = (int)rows[0].size();
    std::vector<const char*> codes;
    for (const std::string& row : rows) codes.push_back(row.data());
    const int limits[] = {-1, 0, 1, 2, 3, 4, 5, 63, 64, columns - 1, columns, 1 << 30};
    for (int gaps = 0; gaps <= 1; gaps++) {
        for (int countMissing = 0; countMissing <= 1; countMissing++) {
            for (int limit : limits) {
                std::vector<unsigned char> every((size_t)count * count);
                DecidePairs(codes.data(), count, columns, gaps, countMissing, limit, every.data());
                std::vector<DecidedPair> expected;
                for (int i = 0; i < count; i++)
                    for (int j = i + 1; j < count; j++)
                        if (every[(size_t)i * count + j] != 0) expected.push_back({i, j, every[(size_t)i * count + j]});
                for (int threads : {1, 3}) {
                    const std::vector<DecidedPair> found =
                        DecideCandidatePairs(codes.data(), count, columns, gaps, countMissing, limit, threads);
                    const std::string where = label + " -g " + std::to_string(1 - gaps) + " -m " +
                                              std::to_string(1 - countMissing) + " -l" + std::to_string(limit) +
                                              " threads " + std::to_string(threads);
                    ASSERT_EQ(found.size(), expected.size()) << where;
                    for (size_t p = 0; p < found.size(); p++) {
                        ASSERT_EQ(found[p].first, expected[p].first) << where << " pair " << p;
                        ASSERT_EQ(found[p].second, expected[p].second) << where << " pair " << p;
                        ASSERT_EQ(found[p].decision, expected[p].decision) << where << " pair " << p;
                    }
                }
            }
        }
    }
}

TEST(CandidatePairs, CompleteOnRowsOfATree) {
    for (unsigned seed = 1; seed <= 3; seed++)
        ExpectSameAsEveryPair(Distinct(TreeRows(300, 700, seed)), "tree seed " + std::to_string(seed));
}

TEST(CandidatePairs, CompleteOnRandomRows) {
    // 12 columns: fewer than the blocks some limits ask for.
    ExpectSameAsEveryPair(Distinct(RandomRows(250, 12, 7)), "random 12 columns");
    ExpectSameAsEveryPair(Distinct(RandomRows(200, 90, 8)), "random 90 columns");
}

TEST(CandidatePairs, CompleteWhereMostRowsMissData) {
    // Columns that nearly every row misses, then rows that miss most
    // columns: rows with missing data in every block meet every row.
    std::vector<std::string> rows = RandomRows(60, 40, 9);
    std::mt19937 random(10);
    for (std::string& row : rows)
        for (int k = 0; k < 8; k++) row[(size_t)k] = random() % 8 == 0 ? "ACGT-"[random() % 5] : (k % 2 ? '?' : '-');
    ExpectSameAsEveryPair(Distinct(rows), "missed columns");
    for (std::string& row : rows)
        for (char& code : row) code = random() % 6 == 0 ? "ACGT"[random() % 4] : '?';
    ExpectSameAsEveryPair(Distinct(rows), "missed everywhere");
}

// Rows of few genotypes, so that many pairs differ only by missing data,
// each with no run, one run (of ?, of -, or of both), two runs, missing
// data scattered, or many changes in a few columns; runs that cover the
// changes of other rows, runs of the widest length that begin or end at a
// change, and runs at both ends.
std::vector<std::string> RowsWithRuns(int count, int columns, unsigned seed) {
    std::mt19937 random(seed);
    const char nucleotides[] = "ACGT";
    std::vector<std::string> genotypes(1, std::string((size_t)columns, 'A'));
    for (char& code : genotypes[0]) code = nucleotides[random() % 4];
    const unsigned widest = 60;
    // A genotype with two changes as far apart as the widest run.
    std::vector<unsigned> changed = {(unsigned)columns / 3, (unsigned)columns / 3 + widest - 1};
    genotypes.push_back(genotypes[0]);
    for (unsigned column : changed) genotypes[1][column] = genotypes[0][column] == 'A' ? 'C' : 'A';
    for (int g = 2; g < 12; g++) {
        std::string row = genotypes[random() % genotypes.size()];
        changed.push_back((unsigned)(random() % (unsigned)columns));
        row[changed.back()] = nucleotides[random() % 4];
        genotypes.push_back(row);
    }
    auto run = [&](std::string* row, unsigned start, unsigned length, char code) {
        for (unsigned k = start; k < start + length && k < (unsigned)columns; k++)
            (*row)[k] = code == 'x' ? "?-"[random() % 2] : code;
    };
    std::vector<std::string> rows;
    for (int t = 0; t < count; t++) {
        std::string row = genotypes[random() % genotypes.size()];
        const unsigned kind = (unsigned)(random() % 20);
        const unsigned start = (unsigned)(random() % (unsigned)columns), length = (unsigned)(1 + random() % widest);
        const unsigned change = changed[random() % changed.size()];
        const char code = "?" "?-x"[random() % 4];
        if (kind < 8) {
            run(&row, start, length, code);
        } else if (kind < 10) {
            run(&row, kind == 8 ? 0 : (unsigned)columns - length, length, code);
        } else if (kind < 12) {
            run(&row, start, length, code);
            run(&row, (unsigned)(random() % (unsigned)columns), (unsigned)(1 + random() % 30), code);
        } else if (kind == 12 && change + 1 >= widest) {
            run(&row, change + 1 - widest, widest, code);
        } else if (kind == 13) {
            run(&row, change, widest, code);
        } else if (kind == 14) {
            for (int m = 0; m < 6; m++) row[random() % (unsigned)columns] = '?';
        } else if (kind == 15) {
            for (unsigned k = start; k < start + 40 && k < (unsigned)columns; k++) row[k] = nucleotides[random() % 4];
            run(&row, (unsigned)(random() % (unsigned)columns), length, code);
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(CandidatePairs, CompleteOnRowsWithRunsOfMissingData) {
    for (unsigned seed = 11; seed <= 13; seed++)
        ExpectSameAsEveryPair(Distinct(RowsWithRuns(400, 300, seed)), "runs seed " + std::to_string(seed));
}

TEST(CandidatePairs, CompleteWhereTheConsensusMissesData) {
    // A few columns that nearly every row misses (- or ?), as an insertion
    // that few sequences hold.
    for (unsigned seed = 14; seed <= 15; seed++) {
        std::vector<std::string> rows = RowsWithRuns(300, 300, seed);
        std::mt19937 random(seed);
        for (std::string& row : rows) {
            for (int column = 10; column < 15; column++)
                row[(size_t)column] = random() % 100 == 0 ? "ACGT"[random() % 4] : column < 13 ? '-' : '?';
        }
        ExpectSameAsEveryPair(Distinct(rows), "insertions seed " + std::to_string(seed));
    }
}

TEST(CandidatePairs, NoPairsOfFewerThanTwoRows) {
    const std::string row = "ACGT?";
    const char* codes[] = {row.data()};
    EXPECT_TRUE(DecideCandidatePairs(codes, 1, 5, 1, 1, 3, 2).empty());
}

}  // namespace
