// Distance tables and network pictures for the network tests.
#include "network_fixtures.h"
#include "unit_fixtures.h"

#include "analysis/analysis.h"
#include "output/output.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

// The builders make symmetric distance tables of known shape, and the rest of the code turns a
// table into a network to compare or draw. Most tables start here filled with zeros, so a builder
// may leave the diagonal alone. ReferenceNetwork finds the links with a plain search, while
// NetworkSvgOf flattens the table, runs MinimumSpanningNetwork on it and captures the drawing.
// Random builders draw from the caller's generator, so the order of their draws decides which
// tables a seed gives.
DistanceTable TableOfSize(int count) {
    DistanceTable table;
    table.count = count;
    table.rows.assign(count, std::vector<int>(count, 0));
    return table;
}

// Entry (a, b) ends up at a * count + b.
std::vector<int> FlatTable(const DistanceTable& table) {
    std::vector<int> flat;
    for (const std::vector<int>& row : table.rows) flat.insert(flat.end(), row.begin(), row.end());
    return flat;
}

// The count comes from the number of rows, so each row must hold that many entries.
DistanceTable TableFromRows(const std::vector<std::vector<int>>& rows) { return {(int)rows.size(), rows}; }

// The sites must leave room for count different sequences near their parents, because a repeated
// sequence is drawn again until a new one turns up.
DistanceTable RandomTreeTable(std::mt19937* random, int count, int sites, int mostMutations) {
    std::vector<std::vector<char>> sequences;
    std::uniform_int_distribution<int> site(0, sites - 1), mutations(1, mostMutations);
    sequences.push_back(std::vector<char>(sites, 0));
    for (int i = 1; i < count; i++) {
        // Later haplotypes descend more often from the recent ones, which
        // gives chains as well as bushes.
        std::uniform_int_distribution<int> earlier(i / 2, i - 1), any(0, i - 1);
        const int parent = (*random)() % 2 == 0 ? earlier(*random) : any(*random);
        // A change can undo an earlier one; a sequence met before is
        // drawn again, since haplotypes differ.
        std::vector<char> sequence;
        do {
            // Each try starts from the parent again, so the flips of a rejected try do not pile
            // up.
            sequence = sequences[parent];
            for (int m = mutations(*random); m > 0; m--) sequence[site(*random)] ^= 1;
        } while (std::find(sequences.begin(), sequences.end(), sequence) != sequences.end());
        sequences.push_back(sequence);
    }
    DistanceTable table = TableOfSize(count);
    for (int i = 0; i < count; i++)
        for (int j = 0; j < count; j++) {
            int differ = 0;
            for (int k = 0; k < sites; k++) differ += sequences[i][k] != sequences[j][k];
            table.rows[i][j] = differ;
        }
    return table;
}

// No pair has a shorter way round, so all of them stay links: 4 haplotypes give 6.
DistanceTable TiedTable(int count, int steps) {
    DistanceTable table = TableOfSize(count);
    for (int a = 0; a < count; a++)
        for (int b = 0; b < count; b++)
            if (a != b) table.rows[a][b] = steps;
    return table;
}

DistanceTable StarTable(std::mt19937* random, int count) {
    // Distances to the centre; a satellite of a satellite adds its own step.
    std::vector<int> parent(count, 0), depth(count, 0), step(count, 0);
    std::uniform_int_distribution<int> oneOrTwo(1, 2);
    for (int i = 1; i < count; i++) {
        std::uniform_int_distribution<int> earlier(1, i - 1);
        // The first three satellites hang from the centre; from the fourth on, about one in four
        // hangs from an earlier satellite.
        parent[i] = (i > 3 && (*random)() % 4 == 0) ? earlier(*random) : 0;
        step[i] = oneOrTwo(*random);
        depth[i] = depth[parent[i]] + step[i];
    }
    DistanceTable table = TableOfSize(count);
    for (int i = 0; i < count; i++)
        for (int j = 0; j < count; j++) {
            // Up from both to the common ancestor.
            int a = i, b = j, d = 0;
            // A parent has a lower index than its child, so moving the higher index up cannot pass
            // the common ancestor. With 5 under 2, and 2 and 3 under 0, the walk from 5 and 3 adds
            // the steps of 5, 3 and 2.
            while (a != b) {
                if (a > b)
                    d += step[a], a = parent[a];
                else
                    d += step[b], b = parent[b];
            }
            table.rows[i][j] = d;
        }
    return table;
}

DistanceTable ChainTable(const std::vector<int>& steps) {
    const int count = (int)steps.size() + 1;
    std::vector<int> position(count, 0);
    // Steps 2 and 3 give positions 0, 2 and 5, so the last two haplotypes are 3 apart.
    for (int i = 1; i < count; i++) position[i] = position[i - 1] + steps[i - 1];
    DistanceTable table = TableOfSize(count);
    for (int i = 0; i < count; i++)
        for (int j = 0; j < count; j++)
            table.rows[i][j] = position[i] > position[j] ? position[i] - position[j] : position[j] - position[i];
    return table;
}

namespace {

// Whether a and b are joined by pairs of the table all closer than limit,
// by a search over the whole table.
bool JoinedBelow(const DistanceTable& table, int a, int b, int limit) {
    std::vector<bool> reached(table.count, false);
    std::vector<int> queue = {a};
    reached[a] = true;
    // The queue grows inside the loop, so its size is read again each round.
    for (size_t k = 0; k < queue.size(); k++) {
        const int v = queue[k];
        for (int w = 0; w < table.count; w++)
            if (!reached[w] && w != v && table.rows[v][w] < limit) {
                reached[w] = true;
                queue.push_back(w);
            }
    }
    return reached[b];
}

}  // namespace

LinkList ReferenceNetwork(const DistanceTable& table) {
    std::vector<std::tuple<int, int, int>> pairs;
    for (int a = 0; a < table.count; a++)
        for (int b = a + 1; b < table.count; b++) pairs.emplace_back(table.rows[a][b], a, b);
    // Tuples compare by distance first, then a, then b, which is the order the links must have.
    std::sort(pairs.begin(), pairs.end());
    LinkList links;
    for (const auto& pair : pairs) {
        const int d = std::get<0>(pair), a = std::get<1>(pair), b = std::get<2>(pair);
        // The search uses only strictly closer pairs, so ties do not push each other out: three
        // haplotypes all 2 apart keep three links, but with distances 1, 1 and 2 the pair at 2 is
        // dropped.
        if (!JoinedBelow(table, a, b, d)) links.emplace_back(a, b, d);
    }
    return links;
}

std::vector<int> SkewedFrequencies(std::mt19937* random, int count) {
    std::vector<int> frequencies;
    std::uniform_int_distribution<int> draw(0, 99);
    for (int i = 0; i < count; i++) {
        const int d = draw(*random);
        // Of 100 draws, 70 give 1, 20 give 2 to 4, 8 give 5 to 12, and the last two give 118 and
        // 119.
        frequencies.push_back(d < 70 ? 1 : d < 90 ? 2 + d % 3 : d < 98 ? 5 + d % 10 : 20 + d);
    }
    return frequencies;
}

std::string NetworkSvgOf(const DistanceTable& table, const std::vector<int>& frequencies, const std::string& name,
                         std::vector<NetworkLink>* links) {
    std::vector<NetworkLink> network = MinimumSpanningNetwork(FlatTable(table).data(), table.count);
    std::vector<NetworkHaplotype> haplotypes;
    int sequences = 0;
    for (int i = 0; i < table.count; i++) {
        haplotypes.push_back({i + 1, frequencies[i], frequencies[i], nullptr});
        sequences += frequencies[i];
    }
    // The largest distance supplies both site figures of the picture: a largest distance of 5
    // gives 20 and 5.
    int sites = 0;
    for (const std::vector<int>& row : table.rows)
        for (int d : row) sites = d > sites ? d : sites;
    // The picture points into name, haplotypes and network, so they must stay in place until the
    // text is captured.
    NetworkPicture picture = {name.c_str(), sequences,         sites * 4,      sites,
                              table.count,  haplotypes.data(), network.data(), (int)network.size()};
    std::string text = CaptureOutput([&picture](FILE* stream) { WriteNetworkSvg(stream, &picture); });
    if (links != nullptr) *links = network;
    return text;
}
