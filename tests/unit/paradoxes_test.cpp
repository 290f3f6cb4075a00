// The collapsing-paradox warnings: which pairs are listed under each
// setting, and the exact text.
#include "analysis/analysis.h"
#include "run/run.h"
#include "unit_fixtures.h"

#include <random>

namespace {

const std::string NO_WARNINGS = "\nThere are no warnings";

std::string Warning(const std::string& entries) {
    return "\nThere may be collapsing paradoxes, because some sequence pairs differ only by missing data: " +
           entries + ". See the readme file.\n\n";
}

struct ParadoxCase {
    const char* label;
    std::vector<std::string> rows;
    // The text under: defaults, -m, -g, -g -m.
    std::string text[4];
};

TEST(CheckParadoxes, PairsThatDifferOnlyByMissingData) {
    const int gapsAsFifthState[4] = {1, 1, 0, 0};
    const int countMissing[4] = {1, 0, 1, 0};
    const std::string onlyPair = Warning(" [1-2]");
    const std::vector<ParadoxCase> cases = {
        {"no missing data", {"ACGT", "ACGA"}, {NO_WARNINGS, NO_WARNINGS, NO_WARNINGS, NO_WARNINGS}},
        {"identical rows", {"AC?T", "AC?T"}, {NO_WARNINGS, NO_WARNINGS, NO_WARNINGS, NO_WARNINGS}},
        {"only ? differences", {"ACGT", "AC??"}, {onlyPair, onlyPair, onlyPair, onlyPair}},
        {"? and a nucleotide", {"ACGT", "AG?T"}, {NO_WARNINGS, NO_WARNINGS, NO_WARNINGS, NO_WARNINGS}},
        {"only gaps against nucleotides", {"ACGT", "AC-T"}, {NO_WARNINGS, NO_WARNINGS, onlyPair, onlyPair}},
        {"? against -", {"AC-T", "AC?T"}, {onlyPair, onlyPair, onlyPair, onlyPair}},
        {"? and a gap", {"ACGT", "A-?T"}, {NO_WARNINGS, NO_WARNINGS, onlyPair, onlyPair}},
        {"pairs in order, smaller number first",
         {"AAC", "AAC", "AA?"},
         {Warning(" [1-3] [2-3]"), Warning(" [1-3] [2-3]"), Warning(" [1-3] [2-3]"), Warning(" [1-3] [2-3]")}},
    };
    for (const ParadoxCase& c : cases) {
        for (int s = 0; s < 4; s++) {
            SCOPED_TRACE(std::string(c.label) + ", gapsAsFifthState " + std::to_string(gapsAsFifthState[s]) +
                         ", countMissing " + std::to_string(countMissing[s]));
            LoadRun(c.rows, gapsAsFifthState[s], countMissing[s], 0);
            EXPECT_EQ(CaptureOutput([](FILE* stream) { CheckParadoxes(stream); }), c.text[s]);
            EXPECT_EQ(run.hasWarnings, c.text[s] == NO_WARNINGS ? 0 : 1);
        }
    }
}

TEST(CheckParadoxes, TheConnectionLimitIsNotConsulted) {
    LoadRun({"ACGT", "????"}, 1, 1, 10);
    EXPECT_EQ(CaptureOutput([](FILE* stream) { CheckParadoxes(stream); }), Warning(" [1-2]"));
}

TEST(CheckParadoxes, ALongListIsPrintedWhole) {
    // 999 pairs with sequence 1000, over 10000 bytes of entries.
    std::vector<std::string> rows(1000, "A");
    rows[999] = "?";
    LoadRun(rows, 1, 1, 0);
    std::string entries;
    for (int i = 1; i < 1000; i++) entries += " [" + std::to_string(i) + "-1000]";
    ASSERT_GT(entries.size(), 5000u);
    for (int threads : {1, 3}) {
        run.settings.threads = threads;
        EXPECT_EQ(CaptureOutput([](FILE* stream) { CheckParadoxes(stream); }), Warning(entries)) << threads;
    }
}

TEST(CheckParadoxes, PastTheLimitsEveryPairInOrderWhateverTheThreads) {
    // 2600 rows, more than the rows listed at once by one thread: 40 base
    // rows, every 23rd row with one site missing. A pair differs only by
    // missing data when the rows differ, and only where one holds '?'.
    std::mt19937 random(7);
    std::vector<std::string> bases(40);
    for (std::string& base : bases)
        for (int s = 0; s < 8; s++) base += "ACGT"[random() % 4];
    std::vector<std::string> rows;
    for (int t = 0; t < 2600; t++) {
        std::string row = bases[random() % bases.size()];
        if (t % 23 == 0) row[random() % row.size()] = '?';
        rows.push_back(row);
    }
    std::string entries;
    for (size_t i = 0; i < rows.size(); i++)
        for (size_t j = i + 1; j < rows.size(); j++) {
            bool differ = false, onlyMissing = true;
            for (size_t s = 0; s < rows[i].size(); s++)
                if (rows[i][s] != rows[j][s]) {
                    differ = true;
                    onlyMissing = onlyMissing && (rows[i][s] == '?' || rows[j][s] == '?');
                }
            if (differ && onlyMissing) entries += " [" + std::to_string(i + 1) + "-" + std::to_string(j + 1) + "]";
        }
    ASSERT_GT(entries.size(), 10000u);
    LoadRun(rows, 1, 1, 0);
    ASSERT_TRUE(PastTheLimits());
    for (int threads : {1, 2, 4}) {
        run.settings.threads = threads;
        EXPECT_EQ(CaptureOutput([](FILE* stream) { CheckParadoxes(stream); }), Warning(entries)) << threads;
        EXPECT_EQ(run.hasWarnings, 1);
    }
}

TEST(CheckParadoxes, PastTheLimitsManyRoundsOfChunksInOrderWhateverTheThreads) {
    // 20000 rows: several rounds of chunks for 2 and 4 threads, so that a
    // round is written while the next is listed. Every 997th row misses its
    // one site and differs only by missing data from every other row but
    // those like it.
    std::vector<std::string> rows(20000, "C");
    for (size_t t = 5; t < rows.size(); t += 997) rows[t] = "?";
    std::vector<size_t> missing;
    for (size_t t = 0; t < rows.size(); t++)
        if (rows[t] == "?") missing.push_back(t);
    auto entry = [](size_t i, size_t j) { return " [" + std::to_string(i + 1) + "-" + std::to_string(j + 1) + "]"; };
    std::string entries;
    for (size_t i = 0; i < rows.size(); i++) {
        if (rows[i] == "?") {
            for (size_t j = i + 1; j < rows.size(); j++)
                if (rows[j] != "?") entries += entry(i, j);
        } else {
            for (size_t j : missing)
                if (j > i) entries += entry(i, j);
        }
    }
    LoadRun(rows, 1, 1, 0);
    ASSERT_TRUE(PastTheLimits());
    for (int threads : {1, 2, 4}) {
        run.settings.threads = threads;
        EXPECT_TRUE(CaptureOutput([](FILE* stream) { CheckParadoxes(stream); }) == Warning(entries)) << threads;
    }
}

}  // namespace
