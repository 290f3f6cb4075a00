// Pairwise distances: every code pair under the four settings, through the
// site-by-site count, and through the run's path: the decisions of
// ComputeDistances and the counts of CountRepresentativeDistances.
#include "analysis/analysis.h"
#include "input/input.h"
#include "plain_distances.h"
#include "run/run.h"
#include "unit_fixtures.h"

namespace {

const char CODES[] = "ACGT-?";

struct Setting {
    int gapsAsFifthState;
    int countMissing;
};
const Setting SETTINGS[4] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};

struct Cell {
    int distance;
    int missDistance;
};

// Of two one-site rows: row a of a table is the first code, CODES[a],
// column b the second. DISTANCE in the order of SETTINGS; MISS_DISTANCE
// with gaps as a fifth state, then as missing data.
const char* const DISTANCE[4][6] = {
    {"011111", "101111", "110111", "111011", "111101", "111110"},
    {"011110", "101110", "110110", "111010", "111100", "000000"},
    {"011111", "101111", "110111", "111011", "111101", "111110"},
    {"011100", "101100", "110100", "111000", "000000", "000000"},
};
const char* const MISS_DISTANCE[2][6] = {
    {"000001", "000001", "000001", "000001", "000001", "111110"},
    {"000011", "000011", "000011", "000011", "111101", "111110"},
};

TEST(Distances, EveryCodePairUnderEverySetting) {
    for (int s = 0; s < 4; s++) {
        const Setting setting = SETTINGS[s];
        for (int a = 0; a < 6; a++) {
            for (int b = 0; b < 6; b++) {
                const std::vector<std::string> rows = {std::string(1, CODES[a]), std::string(1, CODES[b])};
                SCOPED_TRACE("codes " + rows[0] + " " + rows[1] + ", gapsAsFifthState " +
                             std::to_string(setting.gapsAsFifthState) + ", countMissing " +
                             std::to_string(setting.countMissing));
                const Cell expected = {DISTANCE[s][a][b] - '0', MISS_DISTANCE[1 - setting.gapsAsFifthState][a][b] - '0'};

                LoadRun(rows, setting.gapsAsFifthState, setting.countMissing, 0);
                int** distance = AllocateIntMatrix(2, 2, "distance");
                int** missDistance = AllocateIntMatrix(2, 2, "missDistance");
                ComputeDistancesPlain(run.alignment, 2, 1, setting.gapsAsFifthState, setting.countMissing, distance,
                                      missDistance);
                EXPECT_EQ(distance[0][1], expected.distance);
                EXPECT_EQ(missDistance[0][1], expected.missDistance);

                // The run's own path. Limits -1, 0 and 1 tell a distance of
                // 0 from one of 1. A single differing site is missing data
                // or not, so the pair differs only by missing data exactly
                // when its missDistance is 1.
                for (int limit : {-1, 0, 1}) {
                    LoadRun(rows, setting.gapsAsFifthState, setting.countMissing, limit);
                    EXPECT_EQ(IsHaplotypeMember(0, 1), expected.distance <= limit) << "limit " << limit;
                    EXPECT_EQ(IsHaplotypeMember(1, 0), 0) << "limit " << limit;
                    EXPECT_EQ(DiffersOnlyByMissingData(0, 1), expected.missDistance);
                    EXPECT_EQ(DiffersOnlyByMissingData(1, 0), DiffersOnlyByMissingData(0, 1));
                }
                const int both[2] = {0, 1};
                int table[4] = {-1, -1, -1, -1};
                CountRepresentativeDistances(both, 2, table);
                EXPECT_EQ(table[1], expected.distance);
                EXPECT_EQ(table[2], expected.distance);
                EXPECT_EQ(table[0] + table[3], 0);
            }
        }
    }
}

TEST(Distances, CountsAddUpOverSites) {
    // Against the first row: 2 nucleotide, 3 gap and 4 missing-data
    // differences (one of them ? against -), and equal - and ? columns.
    const std::vector<std::string> rows = {"AGA-TA??" "--?A", "CT-C-?G-?-?A"};
    const Cell expected[4] = {{9, 4}, {5, 4}, {9, 7}, {2, 7}};
    for (int s = 0; s < 4; s++) {
        SCOPED_TRACE("setting " + std::to_string(s));
        LoadRun(rows, SETTINGS[s].gapsAsFifthState, SETTINGS[s].countMissing, 0);
        int** distance = AllocateIntMatrix(2, 2, "distance");
        int** missDistance = AllocateIntMatrix(2, 2, "missDistance");
        ComputeDistancesPlain(run.alignment, 2, run.nsites, SETTINGS[s].gapsAsFifthState, SETTINGS[s].countMissing,
                              distance, missDistance);
        EXPECT_EQ(distance[0][1], expected[s].distance);
        EXPECT_EQ(missDistance[0][1], expected[s].missDistance);
        const int both[2] = {0, 1};
        int table[4];
        CountRepresentativeDistances(both, 2, table);
        EXPECT_EQ(table[1], expected[s].distance);
        // Within the limit from the distance on, and never only missing data.
        for (int limit : {expected[s].distance - 1, expected[s].distance}) {
            LoadRun(rows, SETTINGS[s].gapsAsFifthState, SETTINGS[s].countMissing, limit);
            EXPECT_EQ(IsHaplotypeMember(0, 1), limit == expected[s].distance) << "limit " << limit;
            EXPECT_EQ(DiffersOnlyByMissingData(0, 1), 0);
        }
    }
}

TEST(Distances, ASingleSequenceHasOnlyItself) {
    LoadRun({"AC-?"}, 1, 1, 0);
    EXPECT_EQ(run.numRowClasses, 1);
    EXPECT_EQ(IsHaplotypeMember(0, 0), 0);
    EXPECT_EQ(DiffersOnlyByMissingData(0, 0), 0);
    const int only[1] = {0};
    int table[1] = {-1};
    CountRepresentativeDistances(only, 1, table);
    EXPECT_EQ(table[0], 0);
}

}  // namespace
