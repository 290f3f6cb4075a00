// Distance tables and network pictures for the tests of the haplotype
// network: tables shaped like real data (a random tree of haplotypes, a
// star with satellites, a chain) and the SVG of a table.
#ifndef TARVELLO_NETWORK_FIXTURES_H
#define TARVELLO_NETWORK_FIXTURES_H

#include <random>
#include <string>
#include <tuple>
#include <vector>

struct NetworkLink;

// A count x count table.
struct DistanceTable {
    int count = 0;
    std::vector<std::vector<int>> rows;
};

DistanceTable TableOfSize(int count);
// The rows one after another, as CountRepresentativeDistances fills a table.
std::vector<int> FlatTable(const DistanceTable& table);
DistanceTable TableFromRows(const std::vector<std::vector<int>>& rows);

// The Hamming distances of binary sequences of the given length grown as a
// random tree: each haplotype copies an earlier one and changes 1 to
// mostMutations sites (sites can change twice, so ties and cycles occur).
DistanceTable RandomTreeTable(std::mt19937* random, int count, int sites, int mostMutations);

// Every pair the same number of steps apart: a network of every pair.
DistanceTable TiedTable(int count, int steps);

// Haplotype 0 in the middle, satellites 1 or 2 steps from it, and a few
// satellites of satellites.
DistanceTable StarTable(std::mt19937* random, int count);

// Haplotype i is steps[0] + ... + steps[i - 1] from haplotype 0.
DistanceTable ChainTable(const std::vector<int>& steps);

// Links as (a, b, steps).
using LinkList = std::vector<std::tuple<int, int, int>>;

// The minimum spanning network as its definition gives it, by a search over
// the whole table for every pair: a pair at distance d is a link exactly
// when no path of pairs all closer than d joins its haplotypes. In the
// order MinimumSpanningNetwork gives: steps, then a, then b.
LinkList ReferenceNetwork(const DistanceTable& table);

// Frequencies with a few common haplotypes and many rare ones.
std::vector<int> SkewedFrequencies(std::mt19937* random, int count);

// The SVG of the minimum spanning network of the table, haplotypes
// numbered 1.. in table order, as WriteNetworkSvg writes it.
std::string NetworkSvgOf(const DistanceTable& table, const std::vector<int>& frequencies, const std::string& name,
                         std::vector<NetworkLink>* links = nullptr);

#endif
