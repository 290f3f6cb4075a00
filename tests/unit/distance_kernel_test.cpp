// The packed distance kernel against the site-by-site count: the packing,
// the decisions of every pair and the full counts, on random rows over the
// six codes, at widths around the blocks and slabs of the kernel, under the
// four settings and limits on both sides of the pairs' distances.
#include "analysis/analysis.h"
#include "analysis/code_roles.h"
#include "analysis/distance_kernel.h"
#include "input/input.h"
#include "plain_distances.h"
#include "run/run.h"
#include "unit_fixtures.h"

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>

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

std::vector<const char*> Pointers(const std::vector<std::string>& rows) {
    std::vector<const char*> codes;
    for (const std::string& row : rows) codes.push_back(row.data());
    return codes;
}

TEST(DistanceKernel, PackRowsLayout) {
    // Row 0: ACGT-? then A up to column 299, where C stands; row 1: ? ?
    // then A, and T in column 256, the first of the second block.
    std::string first = "ACGT-?" + std::string(294, 'A'), second = "??" + std::string(298, 'A');
    first[299] = 'C';
    second[256] = 'T';
    std::vector<std::string> rows = {first, second};
    std::vector<const char*> codes = Pointers(rows);
    PackedRows packed = PackRows(codes.data(), 2, 300);
    ASSERT_EQ(packed.count, 2);
    ASSERT_EQ(packed.blocks, 2);
    EXPECT_EQ(packed.columns, 300);
    EXPECT_EQ((uintptr_t)packed.rows % 32, 0u);
    const uint64_t* row0 = packed.rows;
    const uint64_t* row1 = packed.rows + 2 * BLOCK_WORDS;
    // Block 0, word 0 of planes 0, 1, 2: bit k for column k.
    EXPECT_EQ(row0[0], 0x26u);  // plane 0: C G ?
    EXPECT_EQ(row0[4], 0x3Cu);  // plane 1: G T - ?
    EXPECT_EQ(row0[8], 0x30u);  // plane 2: - ?
    EXPECT_EQ(row1[0], 0x03u);
    EXPECT_EQ(row1[4], 0x03u);
    EXPECT_EQ(row1[8], 0x03u);
    // Column 299 is bit 43 of word 0 of block 1; column 256 bit 0.
    EXPECT_EQ(row0[BLOCK_WORDS + 0], (uint64_t)1 << 43);
    EXPECT_EQ(row1[BLOCK_WORDS + 4], 1u);
    // Every other word is 0, padding included.
    for (int r = 0; r < 2; r++) {
        const uint64_t* row = packed.rows + r * 2 * BLOCK_WORDS;
        for (int w = 0; w < 2 * BLOCK_WORDS; w++) {
            bool set = (w == 0 || w == 4 || w == 8) || (r == 0 && w == BLOCK_WORDS) || (r == 1 && w == BLOCK_WORDS + 4);
            if (!set) {
                EXPECT_EQ(row[w], 0u) << "row " << r << " word " << w;
            }
        }
    }
    FreePackedRows(&packed);

    // The codes are taken from where the pointers point.
    std::vector<const char*> shifted = {rows[0].data() + 4, rows[1].data() + 1};
    packed = PackRows(shifted.data(), 2, 2);
    EXPECT_EQ(packed.blocks, 1);
    EXPECT_EQ(packed.rows[0], 0x2u);  // - ?
    EXPECT_EQ(packed.rows[4], 0x3u);
    EXPECT_EQ(packed.rows[8], 0x3u);
    EXPECT_EQ(packed.rows[BLOCK_WORDS + 0], 0x1u);  // ? A
    FreePackedRows(&packed);
}

TEST(DistanceKernel, ClassesOfEqualRows) {
    // Rows that share their first 2048 codes are told apart by the rest.
    const std::string start(2048, 'C');
    struct ClassCase {
        const char* label;
        std::vector<std::string> rows;
        std::vector<int> group;  // empty: no groups
        std::vector<int> classes;
    };
    const std::vector<ClassCase> cases = {
        {"numbered in order of first appearance", {"AC?", "GT-", "AC?", "GT-", "GTA", "AC?"}, {}, {0, 1, 0, 1, 2, 0}},
        {"all distinct", {"AAA", "AAC", "ACA", "CAA"}, {}, {0, 1, 2, 3}},
        {"no codes", {"", "", ""}, {}, {0, 0, 0}},
        {"equal starts, different ends",
         {start + "AAAA", start + "AAAT", start + "AAAA", start + "TAAA", start + "AAAT"},
         {},
         {0, 1, 0, 2, 1}},
        {"equal rows in different groups", {"ACGT", "ACGT", "ACGT", "ACGA"}, {0, 1, 0, 1}, {0, 1, 0, 2}},
        {"equal starts in one group", {start + "A", start + "C", start + "A"}, {4, 4, 4}, {0, 1, 0}},
    };
    for (const ClassCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<const char*> codes = Pointers(c.rows);
        std::vector<int> rowClass(c.rows.size(), -1);
        int count = ClassesOfEqualRows(codes.data(), (int)c.rows.size(), (int)c.rows[0].size(),
                                       c.group.empty() ? nullptr : c.group.data(), rowClass.data());
        EXPECT_EQ(rowClass, c.classes);
        EXPECT_EQ(count, *std::max_element(c.classes.begin(), c.classes.end()) + 1);
    }
}

// Rows over the given codes: near copies of one row (small distances, and
// exact copies), and rows drawn afresh.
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
            for (int m = t % 6; m > 0; m--) row[(size_t)site(*random)] = codes[code(*random)];
        } else if (t % 5 == 3) {
            row = rows[(size_t)t / 2];
        } else {
            for (int k = 0; k < nsites; k++) row += codes[code(*random)];
        }
        rows.push_back(row);
    }
    return rows;
}

struct Shape {
    int nsites;
    int ntaxa;
    std::string codes;
};

// All six codes; no ? (no row has missing data when gaps are a fifth
// state); nucleotides only; ? and - in a few columns; ? and A only (every
// difference is missing data under -m); and ? - A (under -g every
// difference is missing data).
std::vector<Shape> Shapes() {
    const std::vector<std::string> alphabets = {"ACGT-?", "ACGT-", "ACGT", "ACGTACGTACGTACGTACGTACGTACGT-?", "A?",
                                                "A-?"};
    std::vector<Shape> shapes;
    for (int nsites : {1, 63, 64, 65, 255, 257, 1000})
        for (int ntaxa : {2, 3, 5, 17})
            for (const std::string& codes : alphabets) shapes.push_back({nsites, ntaxa, codes});
    // Past the early pass (8 blocks) into one slab and into a second one
    // (40 blocks on).
    for (int nsites : {2049, 9000, 12000})
        for (const std::string& codes : alphabets) shapes.push_back({nsites, 9, codes});
    // Past one tile of rows (64) and one tile of the early pass (192
    // distinct rows).
    shapes.push_back({300, 70, "ACGT-?"});
    shapes.push_back({2500, 300, "ACGT-?"});
    shapes.push_back({700, 300, "A?"});
    return shapes;
}

// Limits on both sides of the distances that occur: negative, 0, 1, large,
// and each side of a few of the pairs' own distances.
std::vector<int> LimitsFor(int** distance, int ntaxa, int nsites) {
    std::set<int> limits = {-1, 0, 1, 2, nsites, nsites + 1000};
    for (int j = 1; j < ntaxa; j += 1 + ntaxa / 4) {
        limits.insert(distance[0][j] - 1);
        limits.insert(distance[0][j]);
    }
    return std::vector<int>(limits.begin(), limits.end());
}

struct Reference {
    int** distance;
    int** missDistance;
};

Reference PlainReference(const SequenceRecord* alignment, int ntaxa, int nsites, int gapsAsFifthState,
                         int countMissing) {
    Reference reference = {AllocateIntMatrix(ntaxa, ntaxa, "distance"), AllocateIntMatrix(ntaxa, ntaxa, "missDistance")};
    ComputeDistancesPlain(alignment, ntaxa, nsites, gapsAsFifthState, countMissing, reference.distance,
                          reference.missDistance);
    return reference;
}

// Each version of the kernel that the CPU runs, the best one last, as the
// program uses it.
std::vector<KernelVersion> Versions() {
    std::vector<KernelVersion> versions;
    for (int v = KERNEL_PLAIN; v <= BestKernelVersion(); v++) versions.push_back((KernelVersion)v);
    return versions;
}

std::string VersionName(KernelVersion version) {
    return version == KERNEL_AVX2 ? "AVX2" : version == KERNEL_POPCNT ? "POPCNT" : "plain";
}

void ExpectDecisionsMatch() {
    std::mt19937 random(20240611);
    for (const Shape& shape : Shapes()) {
        std::vector<std::string> rows = RandomRows(&random, shape.ntaxa, shape.nsites, shape.codes);
        if (shape.nsites == 12000) {
            // Every column differs, and every difference is missing data.
            rows[0] = std::string(12000, 'A');
            rows[1] = std::string(12000, '?');
        }
        std::vector<const char*> codes = Pointers(rows);
        std::vector<int> rowClass(rows.size());
        const int count = ClassesOfEqualRows(codes.data(), shape.ntaxa, shape.nsites, nullptr, rowClass.data());
        EXPECT_EQ((size_t)count, std::set<std::string>(rows.begin(), rows.end()).size());
        // The first row of each class, in order.
        std::vector<int> firstRow;
        std::vector<const char*> distinct;
        for (int t = 0; t < shape.ntaxa; t++) {
            if (rowClass[(size_t)t] != (int)firstRow.size()) continue;
            firstRow.push_back(t);
            distinct.push_back(codes[(size_t)t]);
        }
        ASSERT_EQ((int)firstRow.size(), count);

        ResetRun();
        SequenceRecord* alignment = BuildAlignment(rows);
        for (int gapsAsFifthState = 0; gapsAsFifthState <= 1; gapsAsFifthState++) {
            for (int countMissing = 0; countMissing <= 1; countMissing++) {
                Reference plain = PlainReference(alignment, shape.ntaxa, shape.nsites, gapsAsFifthState, countMissing);
                SequenceRecord* reduced = GetVariableSites(alignment, gapsAsFifthState, countMissing);
                for (int limit : LimitsFor(plain.distance, shape.ntaxa, shape.nsites)) {
                    SCOPED_TRACE(std::to_string(shape.ntaxa) + " rows x " + std::to_string(shape.nsites) +
                                 " sites of " + shape.codes + ", gapsAsFifthState " +
                                 std::to_string(gapsAsFifthState) + ", countMissing " +
                                 std::to_string(countMissing) + ", limit " + std::to_string(limit));
                    // The kernel on the distinct rows.
                    std::vector<unsigned char> decisions((size_t)count * count, 0xFF);
                    DecidePairs(distinct.data(), count, shape.nsites, gapsAsFifthState, countMissing, limit,
                                decisions.data());
                    int wrong = 0;
                    for (int a = 0; a < count; a++) {
                        for (int b = 0; b < count; b++) {
                            int i = firstRow[(size_t)a], j = firstRow[(size_t)b];
                            int d = a == b ? 0 : plain.distance[i][j], m = a == b ? 0 : plain.missDistance[i][j];
                            unsigned expected = (WithinLimitPlain(d, limit) ? PAIR_WITHIN_LIMIT : 0u) |
                                                (OnlyMissingPlain(d, m, countMissing) ? PAIR_ONLY_MISSING : 0u);
                            if (decisions[(size_t)a * count + b] != expected && wrong++ == 0)
                                ADD_FAILURE() << "rows " << i << "," << j << ": decision "
                                              << (int)decisions[(size_t)a * count + b] << ", expected "
                                              << expected << " (distance " << d << ", missDistance " << m << ")";
                        }
                    }
                    EXPECT_EQ(wrong, 0);

                    // The run's path over every pair of sequences, equal
                    // rows included.
                    run.alignment = alignment;
                    run.ntaxa = shape.ntaxa;
                    run.nsites = shape.nsites;
                    run.settings.gapsAsFifthState = gapsAsFifthState;
                    run.settings.countMissing = countMissing;
                    run.settings.connectionLimit = limit;
                    run.varAlignment = reduced;
                    run.numVariableSites = reduced->nsites;
                    ComputeDistances();
                    wrong = 0;
                    for (int i = 0; i < shape.ntaxa; i++) {
                        for (int j = 0; j < shape.ntaxa; j++) {
                            int member = i < j && WithinLimitPlain(plain.distance[i][j], limit);
                            int onlyMissing =
                                i != j && OnlyMissingPlain(plain.distance[i][j], plain.missDistance[i][j], countMissing);
                            if ((IsHaplotypeMember(i, j) != member || DiffersOnlyByMissingData(i, j) != onlyMissing) &&
                                wrong++ == 0)
                                ADD_FAILURE() << "sequences " << i << "," << j << ": member " << IsHaplotypeMember(i, j)
                                              << " (expected " << member << "), only missing "
                                              << DiffersOnlyByMissingData(i, j) << " (expected " << onlyMissing
                                              << ")";
                        }
                    }
                    EXPECT_EQ(wrong, 0);
                }
                if (shape.nsites == 12000) {
                    EXPECT_EQ(plain.distance[0][1], countMissing == 1 ? 12000 : 0);
                }
            }
        }
    }
}

TEST(DistanceKernel, DecisionsMatchThePlainCount) {
    for (KernelVersion version : Versions()) {
        SCOPED_TRACE("kernel " + VersionName(version));
        UseKernelVersion(version);
        ExpectDecisionsMatch();
    }
}

void ExpectCountsMatch() {
    std::mt19937 random(7);
    for (const Shape& shape : Shapes()) {
        if (shape.ntaxa > 70) continue;  // the large ones take long in the plain count, and add nothing here
        std::vector<std::string> rows = RandomRows(&random, shape.ntaxa, shape.nsites, shape.codes);
        ResetRun();
        SequenceRecord* alignment = BuildAlignment(rows);
        // The representatives in any order, one of them twice.
        std::vector<int> chosen;
        for (int t = shape.ntaxa - 1; t >= 0; t -= 2) chosen.push_back(t);
        chosen.push_back(chosen.front());
        const int count = (int)chosen.size();
        for (int gapsAsFifthState = 0; gapsAsFifthState <= 1; gapsAsFifthState++) {
            for (int countMissing = 0; countMissing <= 1; countMissing++) {
                SCOPED_TRACE(std::to_string(shape.ntaxa) + " rows x " + std::to_string(shape.nsites) + " sites of " +
                             shape.codes + ", gapsAsFifthState " + std::to_string(gapsAsFifthState) +
                             ", countMissing " + std::to_string(countMissing));
                Reference plain = PlainReference(alignment, shape.ntaxa, shape.nsites, gapsAsFifthState, countMissing);
                run.alignment = alignment;
                run.ntaxa = shape.ntaxa;
                run.nsites = shape.nsites;
                run.settings.gapsAsFifthState = gapsAsFifthState;
                run.settings.countMissing = countMissing;
                run.varAlignment = GetVariableSites(alignment, gapsAsFifthState, countMissing);
                run.numVariableSites = run.varAlignment->nsites;
                std::vector<int> table((size_t)count * count, -1);
                CountRepresentativeDistances(chosen.data(), count, table.data());
                int wrong = 0;
                for (int a = 0; a < count; a++) {
                    for (int b = 0; b < count; b++) {
                        int i = chosen[(size_t)a], j = chosen[(size_t)b];
                        int expected = i == j ? 0 : plain.distance[i][j];
                        if (table[(size_t)a * count + b] != expected && wrong++ == 0)
                            ADD_FAILURE() << "sequences " << i << "," << j << ": " << table[(size_t)a * count + b]
                                          << ", expected " << expected;
                    }
                }
                EXPECT_EQ(wrong, 0);
            }
        }
    }
}

TEST(DistanceKernel, CountsMatchThePlainCount) {
    for (KernelVersion version : Versions()) {
        SCOPED_TRACE("kernel " + VersionName(version));
        UseKernelVersion(version);
        ExpectCountsMatch();
    }
}

}  // namespace
