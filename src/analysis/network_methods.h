// The median-joining and the statistical parsimony networks of the
// haplotypes. They work on the representatives' codes at the sites where no
// representative has missing data (network_sites.cpp) and may add vertices
// that no sequence holds: medians and intermediates, each with its own
// sequence. The minimum spanning network (analysis.h) stays as it is.
#ifndef TARVELLO_NETWORK_METHODS_H
#define TARVELLO_NETWORK_METHODS_H

#include "analysis/analysis.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// network_sites.cpp
// The sites the two methods use: those where no representative has ? (nor
// -, when gaps are missing data). used counts them, invariant ones
// included; varying lists, in site order, those among them where two
// representatives differ, which are all the methods need to compare.
struct NetworkSites {
    int used;
    int leftOut;
    std::vector<int> varying;
};
NetworkSites ChooseNetworkSites(const char* const* rows, int count, int nsites, int gapsAsFifthState);
// The codes of row at the varying sites.
std::string CodesAtSites(const char* row, const std::vector<int>& sites);

// packed_sequences.cpp
// Sequences of one length over A C G T and -, packed in three bit planes
// of 64 sites per word, so that a distance is a few popcounts.
struct PackedSequences {
    int length;
    int words;                    // per plane
    std::vector<uint64_t> planes;  // sequence s: planes[s * 3 * words ...], plane by plane
};
PackedSequences EmptyPackedSequences(int length);
void AppendPackedSequence(PackedSequences* packed, const std::string& codes);
int PackedDistance(const PackedSequences& packed, int s, int t);

// The kinds of the vertices of a network.
const unsigned char VERTEX_HAPLOTYPE = 0, VERTEX_MEDIAN = 1, VERTEX_INTERMEDIATE = 2;

// A network with vertices that no sequence holds. The first haplotypeCount
// vertices are the haplotypes, in the order given; the others follow in the
// order they were added (the numbers m1, m2, ... or i1, i2, ... of the
// picture). links[k].a and .b are vertex positions, a < b, sorted by
// steps, then a, then b.
struct MethodNetwork {
    int haplotypeCount;
    std::vector<unsigned char> kind;
    std::vector<std::string> sequences;
    std::vector<NetworkLink> links;
    int mediansBounded;  // 1 when median-joining stopped at MOST_MEDIANS
};

// median_joining.cpp
// The median-joining network after Bandelt, Forster and Roehl (1999) of
// distinct sequences of one length: feasible links under epsilon, the
// quasi-medians of every triplet with two feasible links among its pairs
// whose cost is within epsilon of the round's least, medians of degree
// below 2 removed, until a round adds none; then the minimum spanning
// network of every vertex. At most mostMedians medians are added in all;
// the work stops where the bound is reached.
const int MOST_MEDIANS = 10000;
MethodNetwork MedianJoiningNetwork(const std::vector<std::string>& haplotypes, int epsilon, int mostMedians);

// The median step on its own, for one triplet: the quasi-medians of u, v, w
// in their order (combinations in site order, the states of u, v, w in
// turn at each site where all three differ; at more than four such sites
// only the three that take all of u's, v's or w's states), each with its
// cost d(u,m) + d(v,m) + d(w,m).
struct QuasiMedian {
    std::string codes;
    int cost;
};
std::vector<QuasiMedian> QuasiMedians(const std::string& u, const std::string& v, const std::string& w);

// Distances of a growing set of sequences: row b holds its distances to
// the sequences 0 .. b - 1 (site counts, so 16 bits suffice).
struct TriangleTable {
    std::vector<uint16_t> cells;
    int count;
};
inline int TableDistance(const TriangleTable& table, int a, int b) {
    if (a < b) std::swap(a, b);
    return table.cells[(size_t)a * (size_t)(a - 1) / 2 + (size_t)b];
}
// The links feasible under epsilon among the given vertices of the table
// (ascending numbers): a pair at distance d unless a path of pairs all
// closer than d - epsilon joins it. At epsilon 0 this is the minimum
// spanning network. The links hold the vertices' numbers, sorted by
// LinkComesFirst. The cost is about the square of the vertices.
std::vector<NetworkLink> FeasibleLinks(const TriangleTable& table, const std::vector<int>& vertices, int epsilon);

// parsimony_limit.cpp
// The probability of parsimony for a difference of steps sites among
// sites (Templeton, Crandall and Sing 1992, eq. 7 with b = 2, r = 1):
// the product of P_1 ... P_steps.
double ParsimonyProbability(int sites, int steps);
// The largest number of steps whose probability of parsimony is at least
// 0.95 (0 when P_1 is below it).
int ParsimonyConnectionLimit(int sites);

// parsimony_network.cpp
// The statistical parsimony network of distinct sequences of one length:
// pairs in increasing distance up to limit (ties by position), joined
// through intermediates where they lie in different components or where
// the network's path between them is longer than their distance.
MethodNetwork ParsimonyNetwork(const std::vector<std::string>& haplotypes, int limit);

// network_methods.cpp
// The network of a method over the haplotypes' codes at the varying sites
// (codes[h] for haplotype position h): haplotypes equal at those sites
// stand as one in the method, through the first of them; each of the
// others joins that first one by a link of 0 steps. method is
// NETWORK_MEDIAN_JOINING or NETWORK_PARSIMONY (run_state.h).
MethodNetwork NetworkOfMethod(int method, const std::vector<std::string>& codes, int epsilon, int limit);
// The number of connected parts of a network.
int NetworkComponents(const MethodNetwork& network);

#endif
