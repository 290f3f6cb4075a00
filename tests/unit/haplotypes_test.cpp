// Haplotype collapsing: representatives and frequencies.
#include "analysis/analysis.h"
#include "run/run.h"
#include "unit_fixtures.h"

namespace {

struct CollapseCase {
    const char* label;
    std::vector<std::string> rows;
    int gapsAsFifthState;
    int countMissing;
    int connectionLimit;
    std::vector<int> uniqueSeq;
    int numHaplotypes;
    std::vector<int> hapFreq;  // of the numHaplotypes haplotypes
};

TEST(FindHaplotypes, GreedyPassInInputOrder) {
    const std::vector<CollapseCase> cases = {
        {"one sequence", {"ACGT"}, 1, 1, 0, {1}, 1, {1}},
        {"identical rows under the defaults", {"AC", "GT", "AC", "GT", "AC"}, 1, 1, 0, {1, 1, 0, 0, 0}, 2, {3, 2}},
        {"limit 1: the third row counts under both", {"AA", "CC", "AC"}, 1, 1, 1, {1, 1, 0}, 2, {2, 2}},
        {"the same rows reversed", {"AC", "CC", "AA"}, 1, 1, 1, {1, 0, 0}, 1, {3}},
        {"-m: ? is distance 0 to C and G", {"AC", "AG", "A?"}, 1, 0, 0, {1, 1, 0}, 2, {2, 2}},
        {"the same rows under the defaults", {"AC", "AG", "A?"}, 1, 1, 0, {1, 1, 1}, 3, {1, 1, 1}},
        {"a negative limit keeps even equal rows apart", {"AC", "AC", "AC"}, 1, 1, -1, {1, 1, 1}, 3, {1, 1, 1}},
        {"a limit above every distance", {"AC", "GT", "--"}, 1, 1, 100, {1, 0, 0}, 1, {3}},
        {"gaps as missing data with -g -m", {"AC", "A-", "AC"}, 0, 0, 0, {1, 0, 0}, 1, {3}},
    };
    for (const CollapseCase& c : cases) {
        SCOPED_TRACE(c.label);
        LoadRun(c.rows, c.gapsAsFifthState, c.countMissing, c.connectionLimit);
        FindHaplotypes();
        EXPECT_EQ(run.numHaplotypes, c.numHaplotypes);
        std::vector<int> uniqueSeq(run.uniqueSeq, run.uniqueSeq + run.ntaxa);
        EXPECT_EQ(uniqueSeq, c.uniqueSeq);
        std::vector<int> hapFreq(run.hapFreq, run.hapFreq + run.numHaplotypes);
        EXPECT_EQ(hapFreq, c.hapFreq);
    }
}

TEST(FindHaplotypes, ThousandDistinctSequencesUseTheLastSlot) {
    // Site k of row t holds base-4 digit k of t.
    std::vector<std::string> rows;
    for (int t = 0; t < 1000; t++) {
        std::string row;
        for (int k = 0, rest = t; k < 5; k++, rest /= 4) row += "ACGT"[rest % 4];
        rows.push_back(row);
    }
    LoadRun(rows, 1, 1, 0);
    FindHaplotypes();
    EXPECT_EQ(run.numHaplotypes, 1000);
    EXPECT_EQ(run.hapFreq[999], 1);
    EXPECT_EQ(run.uniqueSeq[999], 1);
}

}  // namespace
