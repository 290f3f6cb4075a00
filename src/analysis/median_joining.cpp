// The median-joining network (Bandelt, Forster and Roehl 1999):
//   1. the vertices are the haplotypes;
//   2. the feasible links under epsilon;
//   3. the quasi-medians of every triplet with two feasible links among its
//      pairs, less those that are vertices already;
//   4. those whose cost is within epsilon of the round's least join;
//   5. medians of degree below 2 among the feasible links leave, until
//      none does; back to 2 until a round adds no median;
// and then the minimum spanning network of the vertices left. A median that
// has left is not formed again, so that every round adds a new sequence
// and the rounds end.
#include "analysis/network_methods.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

namespace {

// The three medians of a triplet whose states differ at more than this
// many sites (3^4 = 81 medians at most otherwise).
const int MOST_FULL_COMBINATION_SITES = 4;

struct Vertices {
    std::vector<std::string> codes;
    PackedSequences packed;
    TriangleTable table;
    std::vector<unsigned char> kind;
    std::unordered_set<std::string> made;  // every sequence that has been a vertex
};

void AddVertex(Vertices* vertices, const std::string& codes, unsigned char kind) {
    const int index = (int)vertices->codes.size();
    vertices->codes.push_back(codes);
    vertices->kind.push_back(kind);
    AppendPackedSequence(&vertices->packed, codes);
    for (int b = 0; b < index; b++) vertices->table.cells.push_back((uint16_t)PackedDistance(vertices->packed, index, b));
    vertices->table.count = index + 1;
    vertices->made.insert(codes);
}

std::vector<std::vector<int>> Neighbours(int count, const std::vector<NetworkLink>& links) {
    std::vector<std::vector<int>> neighbours((size_t)count);
    for (const NetworkLink& link : links) {
        neighbours[(size_t)link.a].push_back(link.b);
        neighbours[(size_t)link.b].push_back(link.a);
    }
    for (std::vector<int>& list : neighbours) std::sort(list.begin(), list.end());
    return neighbours;
}

// The triplets a < b < c with a first, in the order of (b, c), that have
// two feasible links among their pairs: a-b and a-c, a-b and b-c, or a-c
// and b-c.
std::vector<std::pair<int, int>> TripletsFrom(int a, const std::vector<std::vector<int>>& neighbours) {
    std::vector<std::pair<int, int>> pairs;
    const std::vector<int>& ofA = neighbours[(size_t)a];
    for (size_t i = 0; i < ofA.size(); i++) {
        const int x = ofA[i];
        if (x < a) continue;
        for (size_t j = i + 1; j < ofA.size(); j++) pairs.emplace_back(x, ofA[j]);
        for (int y : neighbours[(size_t)x]) {
            if (y > x) pairs.emplace_back(x, y);  // a-x and x-y
            if (y > a && y < x) pairs.emplace_back(y, x);  // a-x and y-x, y between
        }
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    return pairs;
}

// The medians a round may add, in the order they were formed, each with
// the least cost any triplet gave it. Only those within epsilon of the
// least cost so far are kept: the least cost can only fall.
struct Candidates {
    std::vector<QuasiMedian> list;
    std::unordered_map<std::string, size_t> place;
    long long least;
};

void Offer(Candidates* candidates, const QuasiMedian& median, int epsilon) {
    if (median.cost > candidates->least + epsilon) return;
    const auto found = candidates->place.find(median.codes);
    if (found != candidates->place.end()) {
        QuasiMedian& kept = candidates->list[found->second];
        kept.cost = std::min(kept.cost, median.cost);
    } else {
        candidates->place.emplace(median.codes, candidates->list.size());
        candidates->list.push_back(median);
    }
    if (median.cost >= candidates->least) return;
    // A new least cost: those now too dear leave.
    candidates->least = median.cost;
    std::vector<QuasiMedian> kept;
    candidates->place.clear();
    for (QuasiMedian& entry : candidates->list)
        if (entry.cost <= candidates->least + epsilon) {
            candidates->place.emplace(entry.codes, kept.size());
            kept.push_back(std::move(entry));
        }
    candidates->list = std::move(kept);
}

std::vector<int> Living(const std::vector<bool>& alive) {
    std::vector<int> living;
    for (size_t v = 0; v < alive.size(); v++)
        if (alive[v]) living.push_back((int)v);
    return living;
}

}  // namespace

std::vector<QuasiMedian> QuasiMedians(const std::string& u, const std::string& v, const std::string& w) {
    std::string base = u;
    std::vector<size_t> threeWay;
    int baseCost = 0;
    for (size_t s = 0; s < u.size(); s++) {
        if (u[s] == v[s] || u[s] == w[s]) {
            base[s] = u[s];
        } else if (v[s] == w[s]) {
            base[s] = v[s];
        } else {
            threeWay.push_back(s);
            continue;
        }
        baseCost += (u[s] != base[s]) + (v[s] != base[s]) + (w[s] != base[s]);
    }
    // At a site where all three differ, a median differs from two of them
    // whichever state it takes: every median of the triplet costs the same.
    const int k = (int)threeWay.size();
    const int cost = baseCost + 2 * k;
    const std::string* states[3] = {&u, &v, &w};
    std::vector<QuasiMedian> medians;
    if (k > MOST_FULL_COMBINATION_SITES) {
        for (const std::string* from : states) {
            QuasiMedian median = {base, cost};
            for (size_t s : threeWay) median.codes[s] = (*from)[s];
            medians.push_back(median);
        }
        return medians;
    }
    int combinations = 1;
    for (int i = 0; i < k; i++) combinations *= 3;
    for (int c = 0; c < combinations; c++) {
        QuasiMedian median = {base, cost};
        // The first of the sites is the most significant digit.
        for (int i = k - 1, rest = c; i >= 0; i--, rest /= 3) median.codes[threeWay[(size_t)i]] = (*states[rest % 3])[threeWay[(size_t)i]];
        medians.push_back(median);
    }
    return medians;
}

std::vector<NetworkLink> FeasibleLinks(const TriangleTable& table, const std::vector<int>& vertices, int epsilon) {
    std::vector<NetworkLink> links;
    const int n = (int)vertices.size();
    if (n < 2) return links;
    // A minimum spanning tree (Prim's, over the whole table): the longest
    // link on its path between two vertices is the shortest bound that any
    // path between them keeps all its links within.
    std::vector<int> nearest(n, 0), towards(n, 0);
    std::vector<bool> inTree(n, false);
    std::vector<std::vector<std::pair<int, int>>> tree(n);
    inTree[0] = true;
    for (int k = 1; k < n; k++) nearest[k] = TableDistance(table, vertices[0], vertices[k]);
    for (int added = 1; added < n; added++) {
        int next = -1;
        for (int k = 0; k < n; k++)
            if (!inTree[k] && (next < 0 || nearest[k] < nearest[next])) next = k;
        inTree[next] = true;
        tree[next].emplace_back(towards[next], nearest[next]);
        tree[towards[next]].emplace_back(next, nearest[next]);
        for (int k = 0; k < n; k++) {
            if (inTree[k]) continue;
            const int d = TableDistance(table, vertices[next], vertices[k]);
            if (d < nearest[k]) nearest[k] = d, towards[k] = next;
        }
    }
    // From each vertex j, the bound towards every earlier vertex i; j's row
    // of the table holds their distances side by side.
    std::vector<int> bottleneck(n), stack;
    std::vector<int> visitedBy(n, -1);
    for (int j = 0; j < n; j++) {
        bottleneck[j] = 0;
        visitedBy[j] = j;
        stack.assign(1, j);
        while (!stack.empty()) {
            const int x = stack.back();
            stack.pop_back();
            for (const std::pair<int, int>& edge : tree[x]) {
                if (visitedBy[edge.first] == j) continue;
                visitedBy[edge.first] = j;
                bottleneck[edge.first] = std::max(bottleneck[x], edge.second);
                stack.push_back(edge.first);
            }
        }
        for (int i = 0; i < j; i++) {
            const int d = TableDistance(table, vertices[j], vertices[i]);
            if (d - epsilon <= bottleneck[i]) links.push_back({vertices[i], vertices[j], d});
        }
    }
    std::sort(links.begin(), links.end(), LinkComesFirst);
    return links;
}

MethodNetwork MedianJoiningNetwork(const std::vector<std::string>& haplotypes, int epsilon, int mostMedians) {
    Vertices vertices;
    vertices.packed = EmptyPackedSequences(haplotypes.empty() ? 0 : (int)haplotypes[0].size());
    vertices.table.count = 0;
    for (const std::string& codes : haplotypes) AddVertex(&vertices, codes, VERTEX_HAPLOTYPE);
    std::vector<bool> alive(haplotypes.size(), true);
    int mediansAdded = 0, bounded = 0;
    std::vector<NetworkLink> feasible = FeasibleLinks(vertices.table, Living(alive), epsilon);
    while (!bounded) {
        const int count = (int)vertices.codes.size();
        const std::vector<std::vector<int>> neighbours = Neighbours(count, feasible);
        Candidates candidates = {{}, {}, (long long)1 << 40};
        const size_t room = (size_t)(mostMedians - mediansAdded);
        for (int a = 0; a < count && !bounded; a++) {
            if (!alive[(size_t)a]) continue;
            for (const std::pair<int, int>& bc : TripletsFrom(a, neighbours)) {
                for (const QuasiMedian& median : QuasiMedians(vertices.codes[(size_t)a], vertices.codes[(size_t)bc.first],
                                                              vertices.codes[(size_t)bc.second]))
                    if (vertices.made.count(median.codes) == 0) Offer(&candidates, median, epsilon);
                // The bound is reached: what was found so far joins.
                if (candidates.list.size() >= room) {
                    bounded = 1;
                    break;
                }
            }
        }
        if (candidates.list.empty()) break;
        for (size_t k = 0; k < candidates.list.size() && k < room; k++) {
            AddVertex(&vertices, candidates.list[k].codes, VERTEX_MEDIAN);
            alive.push_back(true);
            mediansAdded++;
        }
        if (mediansAdded >= mostMedians) bounded = 1;
        for (;;) {
            feasible = FeasibleLinks(vertices.table, Living(alive), epsilon);
            std::vector<int> degree(vertices.codes.size(), 0);
            for (const NetworkLink& link : feasible) degree[(size_t)link.a]++, degree[(size_t)link.b]++;
            bool removed = false;
            for (size_t v = 0; v < alive.size(); v++)
                if (alive[v] && vertices.kind[v] == VERTEX_MEDIAN && degree[v] < 2) alive[v] = false, removed = true;
            if (!removed) break;
        }
    }

    // The vertices left, the haplotypes first, renumbered in order.
    const std::vector<int> living = Living(alive);
    std::vector<int> position(vertices.codes.size(), -1);
    MethodNetwork network;
    network.haplotypeCount = (int)haplotypes.size();
    network.mediansBounded = bounded;
    for (int v : living) {
        position[(size_t)v] = (int)network.kind.size();
        network.kind.push_back(vertices.kind[(size_t)v]);
        network.sequences.push_back(vertices.codes[(size_t)v]);
    }
    for (const NetworkLink& link : FeasibleLinks(vertices.table, living, 0))
        network.links.push_back({position[(size_t)link.a], position[(size_t)link.b], link.steps});
    return network;
}
