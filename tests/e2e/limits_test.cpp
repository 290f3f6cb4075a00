// Runs at the readers' limits, 1000 sequences of 50000 sites, generated at
// test time: once with every sequence distinct and every column variable,
// once with every sequence identical.
#include "generated_alignments.h"
#include "program_run.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// Builds alignments of 1000 sequences by 50000 sites, runs the program on them and checks its
// report, haplotype file and statistics against figures worked out here from the same rows.
// RunOnAlignment does a whole run in a scratch folder and returns a LimitRun, which carries the
// file contents because the folder is removed before the caller looks. The tests then compare
// these with text built by the helpers, or with fields that AllRow cuts from the statistics table.
// hapsWritten keeps apart whether the haplotype file existed and what it held.
struct LimitRun {
    ProgramRun run;
    std::string haps;
    bool hapsWritten = false;
};

LimitRun RunOnAlignment(const GeneratedAlignment& alignment, const std::vector<std::string>& options = {},
                        std::string* statistics = nullptr) {
    LimitRun result;
    std::string folder = MakeScratchFolder();
    // ASSERT_TRUE cannot stand in a function that returns a value, so a failed write is recorded
    // here and the run still goes on.
    EXPECT_TRUE(WriteWholeFile(folder + "/limits.phy", PhylipText(alignment)));
    std::vector<std::string> arguments = {"limits.phy"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    result.run = RunProgram(TARVELLO_BINARY, arguments, folder, "", 60);
    result.hapsWritten = fs::is_regular_file(folder + "/limits.phy.haps");
    result.haps = ReadWholeFile(folder + "/limits.phy.haps");
    if (statistics != nullptr) *statistics = ReadWholeFile(folder + "/limits.phy.haps.stats.tsv");
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return result;
}

// A column counts once, at the first row that differs from row 0. Characters are compared as they
// stand, so a gap or a ? against a base makes the column count. At least one row is needed.
int CountNonConstantColumns(const GeneratedAlignment& alignment) {
    int count = 0;
    for (size_t k = 0; k < alignment.rows[0].size(); k++) {
        for (const std::string& row : alignment.rows) {
            if (row[k] != alignment.rows[0][k]) {
                count++;
                break;
            }
        }
    }
    return count;
}

// The newline after the last figure keeps a count of 1 haplotype from matching a longer number
// such as 1000.
std::string ResultsBlock(int taxa, int sites, int variableSites, int haplotypes) {
    return "\n\n\nRESULTS\n  Number of taxa = " + std::to_string(taxa) + "\n  Number of sites = " +
           std::to_string(sites) + "\n  Number of variable sites = " + std::to_string(variableSites) +
           "\n  Number of haplotypes = " + std::to_string(haplotypes) + "\n";
}

// The PHYLIP haplotype file holding the given rows, names cut or padded to ten.
std::string HaplotypeFile(const GeneratedAlignment& alignment, const std::vector<size_t>& rows) {
    std::string text = std::to_string(rows.size()) + " " + std::to_string(alignment.rows[0].size()) + "\n";
    for (size_t t : rows) {
        char field[16];
        // "seq1000" gets three blanks and a name over ten characters is cut, so the sites start at
        // the same place in each row.
        snprintf(field, sizeof field, "%-10.10s", alignment.names[t].c_str());
        text += field + alignment.rows[t] + "\n";
    }
    return text;
}

// The fields of the row of all sequences in a statistics table.
std::vector<std::string> AllRow(const std::string& table) {
    std::vector<std::string> fields;
    // The newline and the tab make "all" a whole first field, not part of a longer name. Without
    // such a row the result is empty, which the caller's check for 14 fields catches.
    size_t start = table.find("\nall\t");
    if (start == std::string::npos) return fields;
    // If no newline closes the row, find gives npos, the length stays far larger than the text,
    // and substr stops at its end.
    std::string line = table.substr(start + 1, table.find('\n', start + 1) - start - 1);
    for (size_t at = 0;;) {
        size_t tab = line.find('\t', at);
        fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) break;
        at = tab + 1;
    }
    return fields;
}

}  // namespace

TEST(limits, every_sequence_distinct) {
    GeneratedAlignment alignment = RandomAlignment(1000, 50000, "ACGT-?", 7);
    // The set drops equal rows, so a size of 1000 proves that the 1000 haplotypes expected below
    // are right for this input.
    ASSERT_EQ(std::set<std::string>(alignment.rows.begin(), alignment.rows.end()).size(), 1000u);

    LimitRun result = RunOnAlignment(alignment);
    EXPECT_TRUE(result.run.failure.empty()) << result.run.failure;
    ASSERT_EQ(result.run.status, 0) << result.run.stderrText;
    EXPECT_NE(result.run.stdoutText.find(ResultsBlock(1000, 50000, CountNonConstantColumns(alignment), 1000)),
              std::string::npos);
    EXPECT_NE(result.run.stdoutText.find("\n1000. seq1000\n"), std::string::npos);
    EXPECT_NE(result.run.stdoutText.find("\nThere are no warnings"), std::string::npos);

    std::vector<size_t> everyRow;
    for (size_t t = 0; t < 1000; t++) everyRow.push_back(t);
    ASSERT_TRUE(result.hapsWritten);
    // The header "1000 50000" with its newline takes 11 bytes; each row takes ten for the name,
    // 50000 sites and a newline.
    EXPECT_EQ(result.haps.size(), 11 + 1000 * (10 + 50000 + 1u));
    // Comparing inside EXPECT_TRUE keeps a failure from printing two texts of about 50 MB.
    EXPECT_TRUE(result.haps == HaplotypeFile(alignment, everyRow)) << "the haplotype file differs from the input rows";
}

TEST(limits, every_sequence_identical) {
    GeneratedAlignment alignment = IdenticalAlignment(1000, 50000, 11);

    LimitRun result = RunOnAlignment(alignment);
    EXPECT_TRUE(result.run.failure.empty()) << result.run.failure;
    ASSERT_EQ(result.run.status, 0) << result.run.stderrText;
    EXPECT_NE(result.run.stdoutText.find(ResultsBlock(1000, 50000, 0, 1)), std::string::npos);
    EXPECT_NE(result.run.stdoutText.find("\nHaplotype   1 | freq = 1000 | sequences =   1  2  3 "), std::string::npos);
    EXPECT_NE(result.run.stdoutText.find(" 999 1000 \n"), std::string::npos);

    ASSERT_TRUE(result.hapsWritten);
    // Here the header is "1 50000" with its newline, 8 bytes, and a single row follows.
    EXPECT_EQ(result.haps.size(), 8 + 10 + 50000 + 1u);
    EXPECT_TRUE(result.haps == HaplotypeFile(alignment, {0})) << "the haplotype file is not the first row";
}

// Without gaps or missing data every pair compares every site, so pairwise
// deletion must give the mean differences and the nucleotide diversity of
// complete deletion: two ways through the figures of 499,500 pairs, checked
// against the differing pairs counted site by site here.
TEST(limits, statistics_of_every_pair) {
    GeneratedAlignment alignment = RandomAlignment(1000, 50000, "ACGT", 25);
    long long differingPairs = 0;
    for (size_t k = 0; k < 50000; k++) {
        long long count[256] = {};
        for (const std::string& row : alignment.rows) count[(unsigned char)row[k]]++;
        long long same = 0;
        // A state held by c rows gives c(c-1)/2 equal pairs. With 250 rows of each base that is 4
        // * 31125 = 124500, leaving 375000 of the 499500 pairs (1000 * 999 / 2) differing at this
        // site.
        for (long long c : count) same += c * (c - 1) / 2;
        differingPairs += 499500 - same;
    }
    char expectedK[32], expectedPi[32];
    // The table's fields are compared as text, so these must be rounded to the same eight
    // significant digits.
    snprintf(expectedK, sizeof expectedK, "%.8g", (double)differingPairs / 499500.0);
    snprintf(expectedPi, sizeof expectedPi, "%.8g", (double)differingPairs / 499500.0 / 50000.0);

    for (const char* option : {"--stats", "--stats=pairwise"}) {
        SCOPED_TRACE(option);
        std::string table;
        LimitRun result = RunOnAlignment(alignment, {option}, &table);
        ASSERT_EQ(result.run.status, 0) << result.run.stderrText;
        std::vector<std::string> all = AllRow(table);
        ASSERT_EQ(all.size(), 14u) << table;
        EXPECT_EQ(all[1], "1000");
        EXPECT_EQ(all[2], "1000");
        EXPECT_EQ(all[3], "1");
        // Of the fields checked, only this one depends on the option.
        EXPECT_EQ(all[5], std::string(option) == "--stats" ? "50000" : "NA");
        EXPECT_EQ(all[7], expectedK);
        EXPECT_EQ(all[8], expectedPi);
    }
}
