// The network of a method over the haplotypes as the sites used show them:
// haplotypes that are equal there stand as one, and the others of such a
// class hang from its first by links of 0 steps.
#include "analysis/network_methods.h"

#include <algorithm>
#include <unordered_map>

MethodNetwork NetworkOfMethod(int method, const std::vector<std::string>& codes, int epsilon, int limit) {
    const int count = (int)codes.size();
    std::unordered_map<std::string, int> classOf;
    std::vector<int> firstOfClass, classOfHaplotype((size_t)count);
    std::vector<std::string> distinct;
    for (int h = 0; h < count; h++) {
        const auto found = classOf.emplace(codes[(size_t)h], (int)distinct.size());
        if (found.second) {
            distinct.push_back(codes[(size_t)h]);
            firstOfClass.push_back(h);
        }
        classOfHaplotype[(size_t)h] = found.first->second;
    }
    const MethodNetwork inner = method == NETWORK_MEDIAN_JOINING ? MedianJoiningNetwork(distinct, epsilon, MOST_MEDIANS)
                                                                : ParsimonyNetwork(distinct, limit);
    // The inner network's vertices: its haplotypes are the classes, its
    // other vertices follow the haplotypes here.
    const int classes = (int)distinct.size();
    std::vector<int> position(inner.kind.size());
    for (int c = 0; c < classes; c++) position[(size_t)c] = firstOfClass[(size_t)c];
    for (size_t v = (size_t)classes; v < inner.kind.size(); v++) position[v] = count + (int)(v - (size_t)classes);

    MethodNetwork network;
    network.haplotypeCount = count;
    network.mediansBounded = inner.mediansBounded;
    network.kind.assign((size_t)count, VERTEX_HAPLOTYPE);
    network.sequences = codes;
    for (size_t v = (size_t)classes; v < inner.kind.size(); v++) {
        network.kind.push_back(inner.kind[v]);
        network.sequences.push_back(inner.sequences[v]);
    }
    for (int h = 0; h < count; h++)
        if (firstOfClass[(size_t)classOfHaplotype[(size_t)h]] != h)
            network.links.push_back({firstOfClass[(size_t)classOfHaplotype[(size_t)h]], h, 0});
    for (const NetworkLink& link : inner.links) {
        const int a = position[(size_t)link.a], b = position[(size_t)link.b];
        network.links.push_back({std::min(a, b), std::max(a, b), link.steps});
    }
    std::sort(network.links.begin(), network.links.end(), LinkComesFirst);
    return network;
}

int NetworkComponents(const MethodNetwork& network) {
    std::vector<int> parent(network.kind.size());
    for (size_t v = 0; v < parent.size(); v++) parent[v] = (int)v;
    int components = (int)parent.size();
    for (const NetworkLink& link : network.links) {
        const int x = FindSetRoot(&parent, link.a), y = FindSetRoot(&parent, link.b);
        if (x == y) continue;
        parent[(size_t)std::max(x, y)] = std::min(x, y);
        components--;
    }
    return components;
}
