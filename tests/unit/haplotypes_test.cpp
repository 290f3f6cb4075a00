// Haplotype collapsing: representatives, frequencies and member lists.
#include "analysis/analysis.h"
#include "run/run.h"
#include "unit_fixtures.h"

namespace {

// The tests load a few rows into the global run, let FindHaplotypes collapse them, and compare
// what it leaves in run with values worked out by hand. Member lists lie back to back in
// haplotypeMembers, with memberStart marking where each begins and the next one takes over.
// CountEachSequenceOnce then builds on those lists, so it is called after FindHaplotypes. Since
// run is shared, every case starts with its own LoadRun.
struct CollapseCase {
    const char* label;
    std::vector<std::string> rows;
    // With 1 a gap differs from a base. With 0, and countMissing 0 as well, A- is at distance 0
    // from AC and joins it.
    int gapsAsFifthState;
    // With 1 a ? counts as a difference, so A? stays apart from AC at limit 0; with 0 it matches
    // either base.
    int countMissing;
    // A row joins a representative at a distance of at most this limit, so -1 shuts out even equal
    // rows.
    int connectionLimit;
    // One entry per row: 1 for a representative, 0 for a row that joined an earlier one.
    std::vector<int> uniqueSeq;
    int numHaplotypes;
    // The sum can exceed the number of rows, because a row counts under each haplotype it joins:
    // AA, CC, AC at limit 1 give 2 and 2.
    std::vector<int> hapFreq;  // of the numHaplotypes haplotypes
    std::vector<std::vector<int>> members;  // of each haplotype, representative first
};

TEST(FindHaplotypes, GreedyPassInInputOrder) {
    const std::vector<CollapseCase> cases = {
        {"one sequence", {"ACGT"}, 1, 1, 0, {1}, 1, {1}, {{0}}},
        {"identical rows under the defaults", {"AC", "GT", "AC", "GT", "AC"}, 1, 1, 0, {1, 1, 0, 0, 0}, 2, {3, 2},
         {{0, 2, 4}, {1, 3}}},
        {"limit 1: the third row counts under both", {"AA", "CC", "AC"}, 1, 1, 1, {1, 1, 0}, 2, {2, 2}, {{0, 2}, {1, 2}}},
        {"the same rows reversed", {"AC", "CC", "AA"}, 1, 1, 1, {1, 0, 0}, 1, {3}, {{0, 1, 2}}},
        {"-m: ? is distance 0 to C and G", {"AC", "AG", "A?"}, 1, 0, 0, {1, 1, 0}, 2, {2, 2}, {{0, 2}, {1, 2}}},
        {"the same rows under the defaults", {"AC", "AG", "A?"}, 1, 1, 0, {1, 1, 1}, 3, {1, 1, 1}, {{0}, {1}, {2}}},
        {"a negative limit keeps even equal rows apart", {"AC", "AC", "AC"}, 1, 1, -1, {1, 1, 1}, 3, {1, 1, 1},
         {{0}, {1}, {2}}},
        {"a limit above every distance", {"AC", "GT", "--"}, 1, 1, 100, {1, 0, 0}, 1, {3}, {{0, 1, 2}}},
        {"gaps as missing data with -g -m", {"AC", "A-", "AC"}, 0, 0, 0, {1, 0, 0}, 1, {3}, {{0, 1, 2}}},
        {"a member shared by the second and third haplotypes", {"AAA", "CCA", "CAC", "CCC"}, 1, 1, 1, {1, 1, 1, 0}, 3,
         {1, 2, 2}, {{0}, {1, 3}, {2, 3}}},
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
        std::vector<std::vector<int>> members;
        // The end of list h is the start of list h + 1, so memberStart needs one entry more than
        // there are haplotypes.
        for (int h = 0; h < run.numHaplotypes; h++)
            members.emplace_back(run.haplotypeMembers + run.memberStart[h],
                                 run.haplotypeMembers + run.memberStart[h + 1]);
        EXPECT_EQ(members, c.members);
        // The slices above would also match if the lists began further along, so the start is
        // checked by itself.
        EXPECT_EQ(run.memberStart[0], 0);
    }
}

TEST(FindHaplotypes, ThousandDistinctSequencesUseTheLastSlot) {
    // Site k of row t holds base-4 digit k of t.
    std::vector<std::string> rows;
    for (int t = 0; t < 1000; t++) {
        std::string row;
        // Five base-4 digits give 1024 different rows, enough for 1000. Row 7 has the digits 3, 1,
        // 0, 0, 0 and reads TCAAA.
        for (int k = 0, rest = t; k < 5; k++, rest /= 4) row += "ACGT"[rest % 4];
        rows.push_back(row);
    }
    LoadRun(rows, 1, 1, 0);
    FindHaplotypes();
    EXPECT_EQ(run.numHaplotypes, 1000);
    EXPECT_EQ(run.hapFreq[999], 1);
    EXPECT_EQ(run.uniqueSeq[999], 1);
    // With one member per haplotype, the closing entry equals the number of sequences.
    EXPECT_EQ(run.memberStart[1000], 1000);
    EXPECT_EQ(run.haplotypeMembers[run.memberStart[999]], 999);
}

// Each sequence counts in the first haplotype whose member list holds it,
// so that the counts per haplotype add up to the number of sequences.
TEST(CountEachSequenceOnce, TakesTheFirstHaplotypeOfEachSequence) {
    struct CountedCase {
        const char* label;
        std::vector<std::string> rows;
        int countMissing;
        int connectionLimit;
        // Haplotype numbers from 0, one for each row.
        std::vector<int> countedHaplotype;
    };
    const std::vector<CountedCase> cases = {
        {"identical rows", {"AC", "GT", "AC", "GT", "AC"}, 1, 0, {0, 1, 0, 1, 0}},
        {"limit 1: the third row is in both, counted in the first", {"AA", "CC", "AC"}, 1, 1, {0, 1, 0}},
        {"limit 1: a member of the second only", {"AA", "CC", "CG"}, 1, 1, {0, 1, 1}},
        {"-m: ? joins both, counted in the first", {"AC", "AG", "A?"}, 0, 0, {0, 1, 0}},
        {"-m: the later haplotype when the first does not hold it", {"AC", "AG", "TG", "?G"}, 0, 0, {0, 1, 2, 1}},
        {"a negative limit: every sequence its own", {"AC", "AC"}, 1, -1, {0, 1}},
    };
    for (const CountedCase& c : cases) {
        SCOPED_TRACE(c.label);
        LoadRun(c.rows, 1, c.countMissing, c.connectionLimit);
        FindHaplotypes();
        CountEachSequenceOnce();
        std::vector<int> counted(run.countedHaplotype, run.countedHaplotype + run.ntaxa);
        EXPECT_EQ(counted, c.countedHaplotype);
        // The rule stated directly: the lowest-numbered haplotype whose
        // representative is the sequence or holds it as a member.
        std::vector<int> representatives;
        // Collected in row order, so that an index into this list is also the haplotype's number.
        for (int t = 0; t < run.ntaxa; t++)
            if (run.uniqueSeq[t] == 1) representatives.push_back(t);
        for (int t = 0; t < run.ntaxa; t++) {
            // Stays -1 if no haplotype holds the row, and the comparison below then shows it.
            int first = -1;
            for (int h = 0; h < (int)representatives.size() && first < 0; h++)
                if (representatives[h] == t || IsHaplotypeMember(representatives[h], t)) first = h;
            EXPECT_EQ(run.countedHaplotype[t], first) << "sequence " << t + 1;
        }
    }
}

}  // namespace
