// The packed distance kernel against the site-by-site count, on random
// rows over the six codes, at widths around the 64-column words.
#include "analysis/analysis.h"
#include "input/input.h"
#include "run/run.h"
#include "unit_fixtures.h"

#include <cstdint>
#include <cstdlib>
#include <random>

namespace {

TEST(DistanceKernel, CodeBitsOfTheSixCodes) {
    // Bits are planes 0, 1, 2: A 000, C 100, G 110, T 010, - 011, ? 111.
    struct BitsCase {
        char code;
        unsigned bits;
    };
    const BitsCase cases[] = {{'A', 0}, {'C', 1}, {'G', 3}, {'T', 2}, {'-', 6}, {'?', 7}};
    for (const BitsCase& c : cases) EXPECT_EQ(CodeBits((unsigned char)c.code), c.bits) << "code " << c.code;
}

TEST(DistanceKernel, PackColumnsLayout) {
    ResetRun();
    SequenceRecord* alignment = BuildAlignment({"ACGT-?", "??AAAA"});
    const int columns[] = {0, 1, 2, 3, 4, 5};
    PackedRows packed = PackColumns(alignment, 2, columns, 6);
    EXPECT_EQ(packed.count, 2);
    EXPECT_EQ(packed.wordsPerPlane, 4);
    EXPECT_EQ((uintptr_t)packed.rows % 32, 0u);
    const int words = packed.wordsPerPlane;
    // Row 0, bit k for column k.
    EXPECT_EQ(packed.rows[0 * words], 0x26u);  // plane 0: C G ?
    EXPECT_EQ(packed.rows[1 * words], 0x3Cu);  // plane 1: G T - ?
    EXPECT_EQ(packed.rows[2 * words], 0x30u);  // plane 2: - ?
    // Row 1 starts three planes on: ? ? in columns 0 and 1.
    EXPECT_EQ(packed.rows[3 * words], 0x03u);
    EXPECT_EQ(packed.rows[4 * words], 0x03u);
    EXPECT_EQ(packed.rows[5 * words], 0x03u);
    for (int p = 0; p < 6; p++)
        for (int w = 1; w < words; w++) EXPECT_EQ(packed.rows[p * words + w], 0u) << "padding word " << w;
    free(packed.storage);

    // Only the listed columns, in list order.
    const int chosen[] = {5, 1};
    packed = PackColumns(alignment, 2, chosen, 2);
    EXPECT_EQ(packed.rows[0], 0x3u);  // ? then C
    EXPECT_EQ(packed.rows[1 * packed.wordsPerPlane], 0x1u);
    EXPECT_EQ(packed.rows[2 * packed.wordsPerPlane], 0x1u);
    free(packed.storage);
}

// Rows over the given codes: the even rows near copies of one row (equal
// rows, small counts), the odd rows drawn afresh.
std::vector<std::string> RandomRows(std::mt19937* random, int ntaxa, int nsites, const std::string& codes) {
    std::uniform_int_distribution<size_t> code(0, codes.size() - 1);
    std::uniform_int_distribution<int> site(0, nsites - 1);
    std::vector<std::string> rows;
    std::string base;
    for (int k = 0; k < nsites; k++) base += codes[code(*random)];
    for (int t = 0; t < ntaxa; t++) {
        std::string row;
        if (t % 2 == 0) {
            row = base;
            for (int m = t % 4; m > 0; m--) row[site(*random)] = codes[code(*random)];
        } else {
            for (int k = 0; k < nsites; k++) row += codes[code(*random)];
        }
        rows.push_back(row);
    }
    return rows;
}

struct Matrices {
    int** distance;
    int** missDistance;
};

Matrices NewMatrices(int ntaxa) {
    return {AllocateIntMatrix(ntaxa, ntaxa, "distance"), AllocateIntMatrix(ntaxa, ntaxa, "missDistance")};
}

// Counts the cells that differ, and reports the first one.
int DifferingCells(const Matrices& expected, int** distance, int** missDistance, int ntaxa) {
    int differing = 0;
    for (int i = 0; i < ntaxa; i++) {
        for (int j = 0; j < ntaxa; j++) {
            if (expected.distance[i][j] == distance[i][j] && expected.missDistance[i][j] == missDistance[i][j])
                continue;
            if (differing++ == 0)
                ADD_FAILURE() << "cell " << i << "," << j << ": distance " << distance[i][j] << " (expected "
                              << expected.distance[i][j] << "), missDistance " << missDistance[i][j] << " (expected "
                              << expected.missDistance[i][j] << ")";
        }
    }
    return differing;
}

TEST(DistanceKernel, MatchesThePlainCountOnRandomRows) {
    struct Shape {
        int nsites;
        int ntaxa;
        std::string codes;
    };
    // All six codes; no ? (no row has missing data when gaps are a fifth
    // state); nucleotides only; and ? in a few rows only.
    const std::vector<std::string> alphabets = {"ACGT-?", "ACGT-", "ACGT", "ACGTACGTACGTACGTACGTACGTACGT-?"};
    std::vector<Shape> shapes;
    for (int nsites : {1, 63, 64, 65, 127, 257, 1000})
        for (int ntaxa : {2, 3, 5, 17, 40})
            for (const std::string& codes : alphabets) shapes.push_back({nsites, ntaxa, codes});
    // Past one tile of rows.
    for (int ntaxa : {65, 130}) shapes.push_back({300, ntaxa, "ACGT-?"});
    // Past 124 words the vector counters are emptied more than once per
    // pair, and past 128 words the columns come in more than one slab.
    for (int ntaxa : {2, 5, 70}) shapes.push_back({10000, ntaxa, "ACGT-?"});

    std::mt19937 random(20240611);
    for (const Shape& shape : shapes) {
        std::vector<std::string> rows = RandomRows(&random, shape.ntaxa, shape.nsites, shape.codes);
        if (shape.nsites == 10000) {
            // Every column differs, and every difference is missing data.
            rows[0] = std::string(10000, 'A');
            rows[1] = std::string(10000, '?');
        }
        ResetRun();
        SequenceRecord* alignment = BuildAlignment(rows);
        std::vector<int> allColumns;
        for (int k = 0; k < shape.nsites; k++) allColumns.push_back(k);
        PackedRows packed = PackColumns(alignment, shape.ntaxa, allColumns.data(), shape.nsites);

        for (int gapsAsFifthState = 0; gapsAsFifthState <= 1; gapsAsFifthState++) {
            for (int countMissing = 0; countMissing <= 1; countMissing++) {
                SCOPED_TRACE(std::to_string(shape.ntaxa) + " rows x " + std::to_string(shape.nsites) +
                             " sites of " + shape.codes + ", gapsAsFifthState " + std::to_string(gapsAsFifthState) + ", countMissing " +
                             std::to_string(countMissing));
                Matrices plain = NewMatrices(shape.ntaxa);
                ComputeDistancesPlain(alignment, shape.ntaxa, shape.nsites, gapsAsFifthState, countMissing,
                                      plain.distance, plain.missDistance);

                Matrices kernel = NewMatrices(shape.ntaxa);
                ComputePackedDistances(&packed, gapsAsFifthState, countMissing, kernel.distance,
                                       kernel.missDistance);
                EXPECT_EQ(DifferingCells(plain, kernel.distance, kernel.missDistance, shape.ntaxa), 0);

                // The run's path packs only the columns where the rows differ.
                run.alignment = alignment;
                run.ntaxa = shape.ntaxa;
                run.nsites = shape.nsites;
                run.settings.gapsAsFifthState = gapsAsFifthState;
                run.settings.countMissing = countMissing;
                ComputeDistances();
                EXPECT_EQ(DifferingCells(plain, run.distance, run.missDistance, shape.ntaxa), 0);

                if (shape.nsites == 10000) {
                    EXPECT_EQ(plain.distance[0][1], countMissing == 1 ? 10000 : 0);
                }
            }
        }
        free(packed.storage);
    }
}

}  // namespace
