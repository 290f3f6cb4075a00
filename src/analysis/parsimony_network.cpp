// The statistical parsimony network (Templeton, Crandall and Sing 1992):
// the pairs of haplotypes in increasing distance d up to the connection
// limit, ties by position. A pair in different components joins: v links
// to the vertex x of u's component nearest to v (the earliest made of
// equals), through d(x, v) - 1 intermediates that change x's states into
// v's one site at a time, in site order. A pair in one component whose
// path in the network is longer than d links u to v the same way, which
// closes the loops; any other pair adds nothing.
#include "analysis/network_methods.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <set>
#include <unordered_map>

namespace {

struct Growing {
    std::vector<std::string> codes;
    PackedSequences packed;
    std::vector<unsigned char> kind;
    std::unordered_map<std::string, int> vertexOf;
    std::vector<std::vector<std::pair<int, int>>> adjacent;  // (vertex, steps)
    std::set<std::pair<int, int>> linked;
    std::vector<int> parent;                // components, by FindSetRoot
    std::vector<std::vector<int>> members;  // at a component's root
};

int AddVertex(Growing* network, const std::string& codes, unsigned char kind) {
    const int index = (int)network->codes.size();
    network->codes.push_back(codes);
    network->kind.push_back(kind);
    AppendPackedSequence(&network->packed, codes);
    network->vertexOf.emplace(codes, index);
    network->adjacent.emplace_back();
    network->parent.push_back(index);
    network->members.push_back({index});
    return index;
}

void Link(Growing* network, int a, int b, int steps) {
    if (a == b || !network->linked.insert({std::min(a, b), std::max(a, b)}).second) return;
    network->adjacent[(size_t)a].emplace_back(b, steps);
    network->adjacent[(size_t)b].emplace_back(a, steps);
    int x = FindSetRoot(&network->parent, a), y = FindSetRoot(&network->parent, b);
    if (x == y) return;
    if (network->members[(size_t)x].size() < network->members[(size_t)y].size()) std::swap(x, y);
    network->parent[(size_t)y] = x;
    std::vector<int>& into = network->members[(size_t)x];
    into.insert(into.end(), network->members[(size_t)y].begin(), network->members[(size_t)y].end());
    network->members[(size_t)y].clear();
    network->members[(size_t)y].shrink_to_fit();
}

// From x to v one site at a time: each new sequence is an intermediate,
// or the vertex that already has it.
void JoinThroughIntermediates(Growing* network, int x, int v) {
    std::string codes = network->codes[(size_t)x];
    const std::string target = network->codes[(size_t)v];
    int previous = x;
    std::vector<size_t> sites;
    for (size_t s = 0; s < codes.size(); s++)
        if (codes[s] != target[s]) sites.push_back(s);
    for (size_t k = 0; k + 1 < sites.size(); k++) {
        codes[sites[k]] = target[sites[k]];
        const auto found = network->vertexOf.find(codes);
        const int next = found != network->vertexOf.end() ? found->second : AddVertex(network, codes, VERTEX_INTERMEDIATE);
        Link(network, previous, next, 1);
        previous = next;
    }
    Link(network, previous, v, 1);
}

// Whether the network holds a path from u to v of at most bound steps.
bool PathWithin(const Growing& network, int u, int v, int bound) {
    std::unordered_map<int, int> reached = {{u, 0}};
    using Entry = std::pair<int, int>;  // (steps, vertex)
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    queue.push({0, u});
    while (!queue.empty()) {
        const Entry top = queue.top();
        queue.pop();
        if (top.first > bound) return false;
        if (top.second == v) return true;
        if (reached[top.second] < top.first) continue;
        for (const std::pair<int, int>& edge : network.adjacent[(size_t)top.second]) {
            const int steps = top.first + edge.second;
            if (steps > bound) continue;
            const auto found = reached.find(edge.first);
            if (found != reached.end() && found->second <= steps) continue;
            reached[edge.first] = steps;
            queue.push({steps, edge.first});
        }
    }
    return false;
}

}  // namespace

MethodNetwork ParsimonyNetwork(const std::vector<std::string>& haplotypes, int limit) {
    Growing network;
    network.packed = EmptyPackedSequences(haplotypes.empty() ? 0 : (int)haplotypes[0].size());
    for (const std::string& codes : haplotypes) AddVertex(&network, codes, VERTEX_HAPLOTYPE);
    const int count = (int)haplotypes.size();
    std::vector<NetworkLink> pairs;
    for (int u = 0; u < count; u++)
        for (int v = u + 1; v < count; v++) {
            const int d = PackedDistance(network.packed, u, v);
            if (d <= limit) pairs.push_back({u, v, d});
        }
    std::sort(pairs.begin(), pairs.end(), LinkComesFirst);
    for (const NetworkLink& pair : pairs) {
        const int rootU = FindSetRoot(&network.parent, pair.a);
        if (rootU != FindSetRoot(&network.parent, pair.b)) {
            int nearest = -1, nearestDistance = 0;
            for (int x : network.members[(size_t)rootU]) {
                const int d = PackedDistance(network.packed, x, pair.b);
                if (nearest < 0 || d < nearestDistance || (d == nearestDistance && x < nearest)) nearest = x, nearestDistance = d;
            }
            JoinThroughIntermediates(&network, nearest, pair.b);
        } else if (!PathWithin(network, pair.a, pair.b, pair.steps)) {
            JoinThroughIntermediates(&network, pair.a, pair.b);
        }
    }

    MethodNetwork result;
    result.haplotypeCount = count;
    result.mediansBounded = 0;
    result.kind = network.kind;
    result.sequences = network.codes;
    for (const std::pair<int, int>& link : network.linked) {
        int steps = 0;
        for (const std::pair<int, int>& edge : network.adjacent[(size_t)link.first])
            if (edge.first == link.second) steps = edge.second;
        result.links.push_back({link.first, link.second, steps});
    }
    std::sort(result.links.begin(), result.links.end(), LinkComesFirst);
    return result;
}
