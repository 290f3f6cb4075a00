// Variable sites under the four settings, and the reduced alignment.
#include "analysis/analysis.h"
#include "input/input.h"
#include "run/run.h"
#include "unit_fixtures.h"

namespace {

struct ColumnCase {
    const char* column;  // the codes of one site, first sequence first
    // Variable under: defaults, -m, -g, -g -m.
    int variable[4];
};

TEST(VariableSites, OneColumnUnderEachSetting) {
    const int gapsAsFifthState[4] = {1, 1, 0, 0};
    const int countMissing[4] = {1, 0, 1, 0};
    const std::vector<ColumnCase> cases = {
        {"AAAA", {0, 0, 0, 0}},
        {"AC", {1, 1, 1, 1}},
        {"A?", {1, 0, 1, 0}},
        {"AA?", {1, 0, 1, 0}},
        {"A-", {1, 1, 1, 0}},
        {"-?", {1, 0, 1, 0}},
        {"--", {0, 0, 0, 0}},
        {"??", {0, 0, 0, 0}},
        {"?A?C", {1, 1, 1, 1}},  // the reference is the first code that takes part
        {"?-A", {1, 1, 1, 0}},
        {"-A-A", {1, 1, 1, 0}},
        {"?-?-", {1, 0, 1, 0}},
        {"A", {0, 0, 0, 0}},  // a single sequence
    };
    for (const ColumnCase& c : cases) {
        std::vector<std::string> rows;
        for (const char* code = c.column; *code != '\0'; code++) rows.push_back(std::string(1, *code));
        for (int s = 0; s < 4; s++) {
            SCOPED_TRACE(std::string("column ") + c.column + ", gapsAsFifthState " +
                         std::to_string(gapsAsFifthState[s]) + ", countMissing " + std::to_string(countMissing[s]));
            ResetRun();
            SequenceRecord* alignment = BuildAlignment(rows);
            SequenceRecord* reduced = GetVariableSites(alignment, gapsAsFifthState[s], countMissing[s]);
            EXPECT_EQ(run.isVariableSite[0], c.variable[s]);
            EXPECT_EQ(reduced->nsites, c.variable[s]);
            EXPECT_EQ(reduced->ntaxa, (int)rows.size());
        }
    }
}

TEST(VariableSites, ReducedAlignmentKeepsTheVariableColumnsInOrder) {
    ResetRun();
    // Sites 1, 3 and 4 vary under the defaults; site 4 was read as an N.
    SequenceRecord* alignment = BuildAlignment({"AAC-NG", "ACC?AG", "AGCTAG"});
    SequenceRecord* reduced = GetVariableSites(alignment, 1, 1);
    const std::vector<int> variable = {0, 1, 0, 1, 1, 0};
    for (int k = 0; k < 6; k++) EXPECT_EQ(run.isVariableSite[k], variable[k]) << "site " << k;
    ASSERT_EQ(reduced->nsites, 3);
    const std::vector<std::string> rows = {"A-?", "C?A", "GTA"};
    for (int t = 0; t < 3; t++) {
        EXPECT_EQ(std::string(reduced[t].site, 3), rows[t]) << "sequence " << t + 1;
        EXPECT_STREQ(reduced[t].name, alignment[t].name);
    }
    const std::vector<int> gapped = {0, 1, 0}, missing = {0, 1, 0}, ambiguous = {0, 0, 1};
    for (int p = 0; p < 3; p++) {
        EXPECT_EQ(reduced->isGapped[p], gapped[p]) << "place " << p;
        EXPECT_EQ(reduced->isMissing[p], missing[p]) << "place " << p;
        EXPECT_EQ(reduced->isAmbiguous[p], ambiguous[p]) << "place " << p;
    }
    // The input alignment is left as it was.
    EXPECT_EQ(Row(alignment, 0), "AAC-?G");
}

}  // namespace
