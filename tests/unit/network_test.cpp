// The minimum spanning network against its definition: a pair at distance d
// is a link exactly when its two haplotypes are not joined by a path of
// pairs all closer than d.
#include "analysis/analysis.h"
#include "network_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

namespace {

LinkList AsList(const std::vector<NetworkLink>& links) {
    LinkList list;
    for (const NetworkLink& link : links) list.emplace_back(link.a, link.b, link.steps);
    return list;
}

// Symmetric table from its upper triangle, row by row.
DistanceTable Upper(int count, const std::vector<int>& upper) {
    DistanceTable table = TableOfSize(count);
    size_t k = 0;
    for (int a = 0; a < count; a++)
        for (int b = a + 1; b < count; b++) table.rows[a][b] = table.rows[b][a] = upper[k++];
    return table;
}

TEST(MinimumSpanningNetwork, SmallTablesGiveTheirKnownLinks) {
    struct NetworkCase {
        const char* label;
        int count;
        std::vector<int> upper;
        LinkList links;
    };
    const std::vector<NetworkCase> cases = {
        {"no haplotype", 0, {}, {}},
        {"one haplotype alone", 1, {}, {}},
        {"two haplotypes", 2, {7}, {{0, 1, 7}}},
        // 0-1-2-3-0 at distance 1, the diagonals at 2: all four sides.
        {"a square of ties", 4, {1, 2, 1, 1, 2, 1}, {{0, 1, 1}, {0, 3, 1}, {1, 2, 1}, {2, 3, 1}}},
        {"a star", 5, {1, 1, 1, 1, 2, 2, 2, 2, 2, 2}, {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}}},
        // Haplotypes at 0, 1, 3 and 6 on a line.
        {"a chain", 4, {1, 3, 6, 2, 5, 3}, {{0, 1, 1}, {1, 2, 2}, {2, 3, 3}}},
        {"all at one distance",
         4,
         {3, 3, 3, 3, 3, 3},
         {{0, 1, 3}, {0, 2, 3}, {0, 3, 3}, {1, 2, 3}, {1, 3, 3}, {2, 3, 3}}},
        // A-B and C-D at 1, A-C and B-D at 2 close a cycle; A-D, B-C at 3
        // are already joined by shorter links.
        {"a cycle of two lengths", 4, {1, 2, 3, 3, 2, 1}, {{0, 1, 1}, {2, 3, 1}, {0, 2, 2}, {1, 3, 2}}},
        {"a triangle 1 1 2", 3, {1, 2, 1}, {{0, 1, 1}, {1, 2, 1}}},
        // Identical representatives (a negative limit) are linked with 0
        // steps, and the third joins both at its distance.
        {"identical haplotypes", 3, {0, 4, 4}, {{0, 1, 0}, {0, 2, 4}, {1, 2, 4}}},
        {"a tie joining two pairs",
         4,
         {1, 5, 5, 5, 5, 1},
         {{0, 1, 1}, {2, 3, 1}, {0, 2, 5}, {0, 3, 5}, {1, 2, 5}, {1, 3, 5}}},
    };
    for (const NetworkCase& c : cases) {
        SCOPED_TRACE(c.label);
        const DistanceTable table = Upper(c.count, c.upper);
        const LinkList links = AsList(MinimumSpanningNetwork(FlatTable(table).data(), table.count));
        EXPECT_EQ(links, c.links);
        EXPECT_EQ(links, ReferenceNetwork(table));
        // Only the upper triangle counts: a lower one that makes no sense
        // changes nothing.
        std::vector<int> flat = FlatTable(table);
        for (int a = 0; a < c.count; a++)
            for (int b = 0; b < a; b++) flat[(size_t)a * c.count + b] = -7;
        EXPECT_EQ(AsList(MinimumSpanningNetwork(flat.data(), c.count)), c.links);
    }
}

TEST(MinimumSpanningNetwork, RandomTablesMatchTheDefinition) {
    std::mt19937 random(15);
    for (int round = 0; round < 60; round++) {
        const int count = 2 + round % 25;
        DistanceTable table;
        std::string shape;
        if (round % 3 == 0) {
            // Few values: many ties, many cycles.
            std::uniform_int_distribution<int> value(0, 3);
            std::vector<int> upper;
            for (int k = 0; k < count * (count - 1) / 2; k++) upper.push_back(value(random));
            table = Upper(count, upper);
            shape = "values 0 to 3";
        } else if (round % 3 == 1) {
            table = RandomTreeTable(&random, count, 30, 3);
            shape = "sequences grown as a tree";
        } else {
            // A wider range of values than the table has pairs.
            std::uniform_int_distribution<int> value(0, 2000000000);
            std::vector<int> upper;
            for (int k = 0; k < count * (count - 1) / 2; k++) upper.push_back(value(random) / 100000000 * 100000000);
            table = Upper(count, upper);
            shape = "wide values";
        }
        SCOPED_TRACE(std::to_string(count) + " haplotypes, " + shape);
        EXPECT_EQ(AsList(MinimumSpanningNetwork(FlatTable(table).data(), table.count)), ReferenceNetwork(table));
    }
}

TEST(MinimumSpanningNetwork, ThousandHaplotypesFormOneConnectedNetwork) {
    std::mt19937 random(1000);
    const DistanceTable table = RandomTreeTable(&random, 1000, 600, 3);
    const std::vector<NetworkLink> links = MinimumSpanningNetwork(FlatTable(table).data(), table.count);
    // Connected, and every link is the distance of its pair with a < b.
    std::vector<int> group(1000);
    for (int i = 0; i < 1000; i++) group[i] = i;
    std::set<std::pair<int, int>> seen;
    for (const NetworkLink& link : links) {
        ASSERT_LT(link.a, link.b);
        EXPECT_EQ(link.steps, table.rows[link.a][link.b]);
        EXPECT_TRUE(seen.insert({link.a, link.b}).second) << "link " << link.a << " " << link.b << " twice";
        const int from = group[link.b], to = group[link.a];
        if (from != to)
            for (int& g : group)
                if (g == from) g = to;
    }
    EXPECT_EQ(std::count(group.begin(), group.end(), group[0]), 1000);
    // The links of the shortest distance are exactly the pairs at it.
    int shortest = table.rows[0][1];
    for (int a = 0; a < 1000; a++)
        for (int b = a + 1; b < 1000; b++) shortest = std::min(shortest, table.rows[a][b]);
    int pairsAtShortest = 0;
    for (int a = 0; a < 1000; a++)
        for (int b = a + 1; b < 1000; b++) pairsAtShortest += table.rows[a][b] == shortest;
    EXPECT_EQ(std::count_if(links.begin(), links.end(), [&](const NetworkLink& l) { return l.steps == shortest; }),
              pairsAtShortest);
}

}  // namespace
