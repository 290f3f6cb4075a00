// The statistical parsimony network (Templeton, Crandall and Sing 1992):
// the pairs of haplotypes in increasing distance d up to the connection
// limit, ties by position. A pair in different components joins: v links
// to the vertex x of u's component nearest to v (the earliest made of
// equals), through d(x, v) - 1 intermediates that change x's states into
// v's one site at a time, in site order. A pair in one component whose
// path in the network is longer than d links u to v the same way, which
// closes the loops; any other pair adds nothing.
//
// Every link joins two sequences one site apart, so a path between u and v
// is never shorter than d(u, v), and is as short exactly when each of its
// links takes one more of v's states: the test follows only such links,
// which keeps it within the few vertices between u and v. And every
// intermediate is one site away from the vertex it was made from, so the
// distances of all vertices to v follow from the haplotypes' in one pass.
#include "analysis/network_methods.h"

#include <algorithm>
#include <set>
#include <unordered_map>

namespace {

struct Growing {
    std::vector<std::string> codes;
    std::vector<int> madeFrom;  // the vertex an intermediate was made from; -1 for a haplotype
    std::vector<int> madeAt;    // the site in which it differs from that vertex
    std::vector<unsigned char> kind;
    std::unordered_map<std::string, int> vertexOf;
    std::vector<std::vector<std::pair<int, int>>> adjacent;  // (vertex, the site the link changes)
    std::set<std::pair<int, int>> linked;
    std::vector<int> parent;                // components, by FindSetRoot
    std::vector<std::vector<int>> members;  // at a component's root
    std::vector<int> visitedBy;             // for PathIsShortest
    int visitMark;
};

int AddVertex(Growing* network, const std::string& codes, unsigned char kind, int madeFrom, int madeAt) {
    const int index = (int)network->codes.size();
    network->codes.push_back(codes);
    network->madeFrom.push_back(madeFrom);
    network->madeAt.push_back(madeAt);
    network->kind.push_back(kind);
    network->vertexOf.emplace(codes, index);
    network->adjacent.emplace_back();
    network->parent.push_back(index);
    network->members.push_back({index});
    network->visitedBy.push_back(0);
    return index;
}

void Link(Growing* network, int a, int b, int site) {
    if (a == b || !network->linked.insert({std::min(a, b), std::max(a, b)}).second) return;
    network->adjacent[(size_t)a].emplace_back(b, site);
    network->adjacent[(size_t)b].emplace_back(a, site);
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
    const std::string& target = network->codes[(size_t)v];
    std::vector<int> sites;
    for (size_t s = 0; s < codes.size(); s++)
        if (codes[s] != target[s]) sites.push_back((int)s);
    int previous = x;
    for (size_t k = 0; k + 1 < sites.size(); k++) {
        codes[(size_t)sites[k]] = network->codes[(size_t)v][(size_t)sites[k]];
        const auto found = network->vertexOf.find(codes);
        const int next = found != network->vertexOf.end()
                             ? found->second
                             : AddVertex(network, codes, VERTEX_INTERMEDIATE, previous, sites[k]);
        Link(network, previous, next, sites[k]);
        previous = next;
    }
    Link(network, previous, v, sites.back());
}

// Whether a path of d(u, v) links joins u and v: one whose every link takes
// one more of v's states.
bool PathIsShortest(Growing* network, int u, int v) {
    const int mark = ++network->visitMark;
    const std::string& target = network->codes[(size_t)v];
    std::vector<int> queue = {u};
    network->visitedBy[(size_t)u] = mark;
    for (size_t k = 0; k < queue.size(); k++)
        for (const std::pair<int, int>& edge : network->adjacent[(size_t)queue[k]]) {
            const int w = edge.first;
            if (network->visitedBy[(size_t)w] == mark || network->codes[(size_t)w][(size_t)edge.second] != target[(size_t)edge.second])
                continue;
            if (w == v) return true;
            network->visitedBy[(size_t)w] = mark;
            queue.push_back(w);
        }
    return false;
}

// The vertex of the component of u nearest to haplotype v, the earliest
// made of equals. The haplotypes' distances are counted; an intermediate's
// follows from the vertex it was made from, which is made earlier.
int NearestInComponent(const Growing& network, const PackedSequences& haplotypes, int u, int v) {
    const std::string& target = network.codes[(size_t)v];
    std::vector<int> distance(network.codes.size());
    for (size_t w = 0; w < network.codes.size(); w++) {
        const int from = network.madeFrom[w];
        if (from < 0) {
            distance[w] = PackedDistance(haplotypes, (int)w, v);
            continue;
        }
        const size_t s = (size_t)network.madeAt[w];
        distance[w] = distance[(size_t)from] + (network.codes[w][s] != target[s]) -
                      (network.codes[(size_t)from][s] != target[s]);
    }
    int nearest = -1;
    for (int x : network.members[(size_t)u])
        if (nearest < 0 || distance[(size_t)x] < distance[(size_t)nearest] ||
            (distance[(size_t)x] == distance[(size_t)nearest] && x < nearest))
            nearest = x;
    return nearest;
}

}  // namespace

MethodNetwork ParsimonyNetwork(const std::vector<std::string>& haplotypes, int limit) {
    Growing network;
    network.visitMark = 0;
    PackedSequences packed = EmptyPackedSequences(haplotypes.empty() ? 0 : (int)haplotypes[0].size());
    for (const std::string& codes : haplotypes) {
        AddVertex(&network, codes, VERTEX_HAPLOTYPE, -1, -1);
        AppendPackedSequence(&packed, codes);
    }
    const int count = (int)haplotypes.size();
    std::vector<NetworkLink> pairs;
    for (int u = 0; u < count; u++)
        for (int v = u + 1; v < count; v++) {
            const int d = PackedDistance(packed, u, v);
            if (d <= limit) pairs.push_back({u, v, d});
        }
    std::sort(pairs.begin(), pairs.end(), LinkComesFirst);
    for (const NetworkLink& pair : pairs) {
        const int rootU = FindSetRoot(&network.parent, pair.a);
        if (rootU != FindSetRoot(&network.parent, pair.b))
            JoinThroughIntermediates(&network, NearestInComponent(network, packed, rootU, pair.b), pair.b);
        else if (!PathIsShortest(&network, pair.a, pair.b))
            JoinThroughIntermediates(&network, pair.a, pair.b);
    }

    MethodNetwork result;
    result.haplotypeCount = count;
    result.mediansBounded = 0;
    result.kind = network.kind;
    result.sequences = network.codes;
    // Every link is one step.
    for (const std::pair<int, int>& link : network.linked) result.links.push_back({link.first, link.second, 1});
    std::sort(result.links.begin(), result.links.end(), LinkComesFirst);
    return result;
}
