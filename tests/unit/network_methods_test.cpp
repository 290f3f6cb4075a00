// The median-joining and parsimony networks against figures worked out by
// hand or published: Bandelt et al. (1999) Table 1, the thirteen sequences
// whose median-joining network is their minimum spanning network, the
// connection limits of statistical parsimony, and small parsimony cases.
#include "analysis/network_methods.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <tuple>

namespace {

int TotalSteps(const MethodNetwork& network) {
    int steps = 0;
    for (const NetworkLink& link : network.links) steps += link.steps;
    return steps;
}

int CountKind(const MethodNetwork& network, unsigned char kind) {
    int count = 0;
    for (unsigned char k : network.kind) count += k == kind;
    return count;
}

// Links as (sequence of a, sequence of b, steps), ends in sorted order.
std::set<std::tuple<std::string, std::string, int>> LinksBySequence(const MethodNetwork& network) {
    std::set<std::tuple<std::string, std::string, int>> links;
    for (const NetworkLink& link : network.links) {
        std::string a = network.sequences[(size_t)link.a], b = network.sequences[(size_t)link.b];
        if (b < a) std::swap(a, b);
        links.emplace(a, b, link.steps);
    }
    return links;
}

// Every link's steps are the distance of its ends' sequences.
void ExpectStepsAreDistances(const MethodNetwork& network) {
    for (const NetworkLink& link : network.links) {
        const std::string& a = network.sequences[(size_t)link.a];
        const std::string& b = network.sequences[(size_t)link.b];
        int d = 0;
        for (size_t s = 0; s < a.size(); s++) d += a[s] != b[s];
        EXPECT_EQ(link.steps, d) << a << " " << b;
        EXPECT_LT(link.a, link.b);
    }
}

const std::vector<std::string> BANDELT_TABLE_1 = {"AAAAAAAAA", "GGGGAAAAA", "GAAAGGGAA", "AGGGGGAGG"};

TEST(MedianJoiningNetwork, BandeltTableOneAtEpsilonZero) {
    const MethodNetwork network = MedianJoiningNetwork(BANDELT_TABLE_1, 0, MOST_MEDIANS);
    ASSERT_EQ(network.kind.size(), 5u);
    EXPECT_EQ(network.kind[4], VERTEX_MEDIAN);
    EXPECT_EQ(network.sequences[4], "GAAAAAAAA");
    const std::set<std::tuple<std::string, std::string, int>> expected = {
        {"AAAAAAAAA", "GAAAAAAAA", 1},
        {"GAAAAAAAA", "GGGGAAAAA", 3},
        {"GAAAAAAAA", "GAAAGGGAA", 3},
        {"AGGGGGAGG", "GGGGAAAAA", 5},
    };
    EXPECT_EQ(LinksBySequence(network), expected);
    EXPECT_EQ(TotalSteps(network), 12);
    EXPECT_EQ(network.mediansBounded, 0);
    ExpectStepsAreDistances(network);
}

TEST(MedianJoiningNetwork, BandeltTableOneAtEpsilonTwo) {
    const MethodNetwork network = MedianJoiningNetwork(BANDELT_TABLE_1, 2, MOST_MEDIANS);
    EXPECT_EQ(CountKind(network, VERTEX_MEDIAN), 6);
    EXPECT_EQ(network.links.size(), 14u);
    EXPECT_EQ(TotalSteps(network), 27);
    ExpectStepsAreDistances(network);
}

TEST(MedianJoiningNetwork, ThirteenSequencesGiveTheirSpanningNetwork) {
    const std::vector<std::string> sequences = {"TAAGTGCAT", "TAAATGCAT", "TAGGTGCAT", "TAAGTACAT", "TAAGTGTAT",
                                                "TAAGTACAC", "TAAGTACGT", "CAAGTACAC", "CAAGCACAC", "CAAGTACAT",
                                                "CGAGTACAT", "TAAGTACGC", "CAAGCACAT"};
    const MethodNetwork network = MedianJoiningNetwork(sequences, 0, MOST_MEDIANS);
    EXPECT_EQ(network.kind.size(), sequences.size());
    EXPECT_EQ(network.links.size(), 15u);
    for (const NetworkLink& link : network.links) EXPECT_EQ(link.steps, 1);
    // The same links as the minimum spanning network of the table.
    std::vector<int> table(sequences.size() * sequences.size());
    for (size_t a = 0; a < sequences.size(); a++)
        for (size_t b = 0; b < sequences.size(); b++) {
            int d = 0;
            for (size_t s = 0; s < sequences[a].size(); s++) d += sequences[a][s] != sequences[b][s];
            table[a * sequences.size() + b] = d;
        }
    const std::vector<NetworkLink> spanning = MinimumSpanningNetwork(table.data(), (int)sequences.size());
    ASSERT_EQ(spanning.size(), network.links.size());
    for (size_t k = 0; k < spanning.size(); k++) {
        EXPECT_EQ(spanning[k].a, network.links[k].a);
        EXPECT_EQ(spanning[k].b, network.links[k].b);
    }
}

TEST(QuasiMedians, ThreeStatesAtThreeSitesGiveEveryCombination) {
    const std::vector<QuasiMedian> medians = QuasiMedians("AAAC", "CCCC", "GGGC");
    ASSERT_EQ(medians.size(), 27u);
    // In site order, u's, v's, then w's state at each site, the first site
    // the most significant.
    EXPECT_EQ(medians[0].codes, "AAAC");
    EXPECT_EQ(medians[1].codes, "AACC");
    EXPECT_EQ(medians[2].codes, "AAGC");
    EXPECT_EQ(medians[3].codes, "ACAC");
    EXPECT_EQ(medians[26].codes, "GGGC");
    std::set<std::string> distinct;
    for (const QuasiMedian& median : medians) {
        distinct.insert(median.codes);
        // Every median differs from two of the three at each of the sites.
        EXPECT_EQ(median.cost, 6) << median.codes;
        EXPECT_EQ(median.codes[3], 'C');
    }
    EXPECT_EQ(distinct.size(), 27u);
    // The three that are vertices already drop out: 24 new ones.
    distinct.erase("AAAC");
    distinct.erase("CCCC");
    distinct.erase("GGGC");
    EXPECT_EQ(distinct.size(), 24u);
}

TEST(QuasiMedians, MajorityAndTheBoundOfFourSites) {
    const std::vector<QuasiMedian> one = QuasiMedians("AAAAAAAAA", "GGGGAAAAA", "GAAAGGGAA");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].codes, "GAAAAAAAA");
    EXPECT_EQ(one[0].cost, 7);
    // Five sites where all three differ: only the three medians that take
    // one sequence's states at all of them.
    const std::vector<QuasiMedian> three = QuasiMedians("AAAAAT", "CCCCCT", "GGGGGA");
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0].codes, "AAAAAT");
    EXPECT_EQ(three[1].codes, "CCCCCT");
    EXPECT_EQ(three[2].codes, "GGGGGT");
    EXPECT_EQ(three[2].cost, 11);
    EXPECT_EQ(QuasiMedians("ACGTAC", "ACGTAA", "CCGTAC").size(), 1u);
}

// Groups of three sequences that differ at four sites of their own block
// (A, C, G there, T elsewhere), and the sequence of T alone: each group's
// triplets give 228 new medians of one cost, so that 45 groups pass
// 10000 in the first round.
std::vector<std::string> GroupsOfFour(int groups) {
    std::vector<std::string> sequences = {std::string((size_t)groups * 4, 'T')};
    for (int g = 0; g < groups; g++)
        for (char state : {'A', 'C', 'G'}) {
            std::string codes((size_t)groups * 4, 'T');
            for (int s = 0; s < 4; s++) codes[(size_t)(g * 4 + s)] = state;
            sequences.push_back(codes);
        }
    return sequences;
}

// The bound itself (10000 on a set that passes it) is run end to end; here
// a lower bound on the same set.
TEST(MedianJoiningNetwork, StopsAtTheBoundOfMedians) {
    const MethodNetwork bounded = MedianJoiningNetwork(GroupsOfFour(45), 0, 500);
    EXPECT_EQ(bounded.mediansBounded, 1);
    EXPECT_LE(CountKind(bounded, VERTEX_MEDIAN), 500);
    EXPECT_GT(CountKind(bounded, VERTEX_MEDIAN), 0);
    ExpectStepsAreDistances(bounded);
    EXPECT_EQ(NetworkComponents(bounded), 1);
    // Three groups stay well within the bound.
    const MethodNetwork within = MedianJoiningNetwork(GroupsOfFour(3), 0, MOST_MEDIANS);
    EXPECT_EQ(within.mediansBounded, 0);
    EXPECT_GT(CountKind(within, VERTEX_MEDIAN), 0);
}

TEST(ParsimonyConnectionLimit, AccurateIntegrationGivesTheTable) {
    const std::vector<std::pair<int, int>> limits = {{10, 1},   {50, 2},   {100, 4},   {300, 7},
                                                     {500, 9},  {600, 10}, {800, 12},  {965, 13},
                                                     {1000, 13}, {1140, 14}, {1500, 17}, {2000, 19}};
    for (const std::pair<int, int>& entry : limits) {
        EXPECT_EQ(ParsimonyConnectionLimit(entry.first), entry.second) << entry.first << " sites";
        // The limit is where the probability falls below 0.95.
        EXPECT_GE(ParsimonyProbability(entry.first, entry.second), 0.95) << entry.first;
        EXPECT_LT(ParsimonyProbability(entry.first, entry.second + 1), 0.95) << entry.first;
    }
    // Up to 8 sites even one step falls short.
    EXPECT_EQ(ParsimonyConnectionLimit(3), 0);
    EXPECT_EQ(ParsimonyConnectionLimit(8), 0);
    EXPECT_EQ(ParsimonyConnectionLimit(9), 1);
}

std::string Padded(const std::string& codes, int sites) {
    return codes + std::string((size_t)(sites - (int)codes.size()), 'A');
}

TEST(ParsimonyNetwork, SmallCases) {
    // Three steps apart over 300 sites (limit 7): two intermediates.
    {
        const MethodNetwork chain = ParsimonyNetwork({"AAA", "CCC"}, ParsimonyConnectionLimit(300));
        EXPECT_EQ(CountKind(chain, VERTEX_INTERMEDIATE), 2);
        EXPECT_EQ(chain.links.size(), 3u);
        EXPECT_EQ(chain.sequences[2], "CAA");
        EXPECT_EQ(chain.sequences[3], "CCA");
        ExpectStepsAreDistances(chain);
    }
    // A square of one-step links: four links, no intermediate.
    {
        const int limit = ParsimonyConnectionLimit(50);
        const MethodNetwork square = ParsimonyNetwork({"AA", "CA", "CC", "AC"}, limit);
        EXPECT_EQ(square.kind.size(), 4u);
        EXPECT_EQ(square.links.size(), 4u);
        ExpectStepsAreDistances(square);
    }
    // X, Y and Z two steps from each other around the unsampled AAA.
    {
        const std::vector<std::string> xyz = {Padded("GAA", 50), Padded("AGA", 50), Padded("AAG", 50)};
        ASSERT_EQ(ParsimonyConnectionLimit(50), 2);
        const MethodNetwork network = ParsimonyNetwork(xyz, 2);
        EXPECT_EQ(CountKind(network, VERTEX_INTERMEDIATE), 1);
        EXPECT_EQ(network.sequences[3], Padded("AAA", 50));
        EXPECT_EQ(network.links.size(), 3u);
        ExpectStepsAreDistances(network);
        // With 3 sites the limit is 0 and nothing joins.
        EXPECT_EQ(ParsimonyNetwork({"GAA", "AGA", "AAG"}, ParsimonyConnectionLimit(3)).links.size(), 0u);
        EXPECT_EQ(NetworkComponents(ParsimonyNetwork({"GAA", "AGA", "AAG"}, 0)), 3);
    }
}

TEST(NetworkOfMethod, HaplotypesEqualAtTheSitesUsedHangFromTheFirst) {
    // Haplotypes 0 and 2 are equal here, as are 1 and 3.
    const std::vector<std::string> codes = {"AAAA", "AACC", "AAAA", "AACC"};
    for (int method : {NETWORK_MEDIAN_JOINING, NETWORK_PARSIMONY}) {
        const MethodNetwork network = NetworkOfMethod(method, codes, 0, 7);
        EXPECT_EQ(network.haplotypeCount, 4);
        ASSERT_GE(network.links.size(), 3u) << method;
        EXPECT_EQ(network.links[0].a, 0);
        EXPECT_EQ(network.links[0].b, 2);
        EXPECT_EQ(network.links[0].steps, 0);
        EXPECT_EQ(network.links[1].a, 1);
        EXPECT_EQ(network.links[1].b, 3);
        EXPECT_EQ(network.links[1].steps, 0);
        EXPECT_EQ(NetworkComponents(network), 1);
        ExpectStepsAreDistances(network);
    }
    // Parsimony's one intermediate between 0 and 1 follows the haplotypes.
    const MethodNetwork parsimony = NetworkOfMethod(NETWORK_PARSIMONY, codes, 0, 7);
    ASSERT_EQ(parsimony.kind.size(), 5u);
    EXPECT_EQ(parsimony.kind[4], VERTEX_INTERMEDIATE);
    EXPECT_EQ(parsimony.sequences[4], "AACA");
}

TEST(NetworkSites, SitesWithMissingDataAreLeftOut) {
    const char* rows[] = {"AC?TA-G", "ACGTA-C", "ACCTAAG"};
    const NetworkSites gapsCount = ChooseNetworkSites(rows, 3, 7, 1);
    EXPECT_EQ(gapsCount.used, 6);
    EXPECT_EQ(gapsCount.leftOut, 1);
    EXPECT_EQ(gapsCount.varying, (std::vector<int>{5, 6}));
    const NetworkSites gapsMissing = ChooseNetworkSites(rows, 3, 7, 0);
    EXPECT_EQ(gapsMissing.used, 5);
    EXPECT_EQ(gapsMissing.leftOut, 2);
    EXPECT_EQ(gapsMissing.varying, (std::vector<int>{6}));
    EXPECT_EQ(CodesAtSites(rows[1], gapsCount.varying), "-C");
}

TEST(PackedSequences, DistanceCountsEveryDifferingSite) {
    std::mt19937 random(7);
    const char codes[] = "ACGT-";
    std::vector<std::string> sequences;
    PackedSequences packed = EmptyPackedSequences(150);
    for (int s = 0; s < 6; s++) {
        std::string row(150, 'A');
        for (char& c : row) c = codes[random() % 5];
        sequences.push_back(row);
        AppendPackedSequence(&packed, row);
    }
    for (int a = 0; a < 6; a++)
        for (int b = 0; b < 6; b++) {
            int d = 0;
            for (size_t s = 0; s < 150; s++) d += sequences[(size_t)a][s] != sequences[(size_t)b][s];
            EXPECT_EQ(PackedDistance(packed, a, b), d);
        }
}

}  // namespace
