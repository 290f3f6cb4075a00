// The minimum spanning network of the haplotypes: pairs taken by increasing
// distance, a pair linked when its haplotypes are still apart under the
// links shorter than its distance.
#include "analysis/analysis.h"

#include <algorithm>

namespace {

struct TablePair {
    int a, b, steps;
};

// The pairs (a < b) of the table in increasing distance, a then b within
// one distance. Distances are site counts, so a bucket per distance is
// cheap; a table with a wider range than it has pairs is sorted instead.
std::vector<TablePair> PairsByDistance(const int* distance, int count) {
    const long long pairCount = (long long)count * (count - 1) / 2;
    int least = distance[1], most = distance[1];
    for (int a = 0; a < count; a++) {
        const int* row = distance + (size_t)a * count;
        for (int b = a + 1; b < count; b++) {
            least = std::min(least, row[b]);
            most = std::max(most, row[b]);
        }
    }
    std::vector<TablePair> pairs((size_t)pairCount);
    const long long range = (long long)most - least + 1;
    if (range > pairCount) {
        size_t k = 0;
        for (int a = 0; a < count; a++)
            for (int b = a + 1; b < count; b++) pairs[k++] = {a, b, distance[(size_t)a * count + b]};
        std::sort(pairs.begin(), pairs.end(), [](const TablePair& x, const TablePair& y) {
            if (x.steps != y.steps) return x.steps < y.steps;
            return x.a != y.a ? x.a < y.a : x.b < y.b;
        });
        return pairs;
    }
    std::vector<long long> start((size_t)range + 1, 0);
    for (int a = 0; a < count; a++)
        for (int b = a + 1; b < count; b++) start[(size_t)(distance[(size_t)a * count + b] - least) + 1]++;
    for (size_t d = 1; d < start.size(); d++) start[d] += start[d - 1];
    for (int a = 0; a < count; a++)
        for (int b = a + 1; b < count; b++) {
            const int d = distance[(size_t)a * count + b];
            pairs[(size_t)start[(size_t)(d - least)]++] = {a, b, d};
        }
    return pairs;
}

}  // namespace

std::vector<NetworkLink> MinimumSpanningNetwork(const int* distance, int count) {
    std::vector<NetworkLink> links;
    if (count < 2) return links;
    const std::vector<TablePair> pairs = PairsByDistance(distance, count);
    std::vector<int> parent(count), size(count, 1);
    for (int i = 0; i < count; i++) parent[i] = i;
    int components = count;
    size_t first = 0;
    while (first < pairs.size() && components > 1) {
        size_t end = first;
        while (end < pairs.size() && pairs[end].steps == pairs[first].steps) end++;
        // Every pair of this distance is tested against the sets of the
        // shorter links before any of its links joins them, so that ties
        // forming a cycle are all kept.
        const size_t firstLink = links.size();
        for (size_t k = first; k < end; k++)
            if (FindSetRoot(&parent, pairs[k].a) != FindSetRoot(&parent, pairs[k].b))
                links.push_back({pairs[k].a, pairs[k].b, pairs[k].steps});
        for (size_t k = firstLink; k < links.size(); k++) {
            int x = FindSetRoot(&parent, links[k].a), y = FindSetRoot(&parent, links[k].b);
            if (x == y) continue;
            if (size[x] < size[y]) std::swap(x, y);
            parent[y] = x;
            size[x] += size[y];
            components--;
        }
        first = end;
    }
    return links;
}
