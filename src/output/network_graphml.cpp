// The network as GraphML (--graphml): one node per vertex, one edge per
// link, for Cytoscape, Gephi and networkx.
#include "analysis/analysis.h"
#include "input/input.h"
#include "output/network_drawing.h"
#include "output/output.h"
#include "base/run_state.h"

#include <vector>

namespace {

// The sequences each haplotype counts, in all and in each group: a
// sequence counts in the first haplotype whose member list holds it.
std::vector<int> CountedSequences(int haplotypes, int groups) {
    // One flat table, a row of groups + 1 cells per haplotype: the total first, then one cell per
    // group. With 2 groups, a sequence of haplotype 2 in group 1 (both from 0) adds to cells 6 and
    // 8.
    std::vector<int> counted((size_t)haplotypes * (size_t)(groups + 1), 0);
    for (int t = 0; t < run.ntaxa; t++) {
        // The index is not checked, so every sequence needs a countedHaplotype from 0 to
        // haplotypes - 1.
        const size_t row = (size_t)run.countedHaplotype[t] * (size_t)(groups + 1);
        counted[row]++;
        if (groups > 0) counted[row + 1 + (size_t)run.sequenceGroup[t]]++;
    }
    return counted;
}

// Vertices below the haplotype count are haplotypes and go by their number; the rest go by a
// prefix letter and an ordinal. Edges name their ends through this, so the ids must stay equal to
// those the nodes are written with.
void PutNodeId(FILE* file, const RunNetwork& network, const VertexNames& names, int v) {
    const int haplotypes = (int)network.haplotypes.size();
    if (v < haplotypes)
        fprintf(file, "%d", network.haplotypes[(size_t)v].number);
    else
        fprintf(file, "%c%d", names.prefix[(size_t)(v - haplotypes)], names.ordinal[(size_t)(v - haplotypes)]);
}

}  // namespace

void WriteNetworkGraphml(FILE* file, const RunNetwork& network) {
    const int haplotypes = (int)network.haplotypes.size();
    // Without group assignments this is 0, which keeps CountedSequences from reading the null
    // sequenceGroup and drops the group keys and data.
    const int groups = run.sequenceGroup != nullptr ? run.numGroups : 0;
    const VertexNames names = NameUnsampledVertices(network.unsampledKind.data(), (int)network.unsampledKind.size());
    const std::vector<int> counted = CountedSequences(haplotypes, groups);
    fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n"
          "  <key id=\"kind\" for=\"node\" attr.name=\"kind\" attr.type=\"string\"/>\n"
          "  <key id=\"frequency\" for=\"node\" attr.name=\"frequency\" attr.type=\"int\"/>\n"
          "  <key id=\"count\" for=\"node\" attr.name=\"count\" attr.type=\"int\"/>\n"
          "  <key id=\"name\" for=\"node\" attr.name=\"name\" attr.type=\"string\"/>\n",
          file);
    // One count per group, named after the group.
    for (int g = 0; g < groups; g++) {
        // The id is built from the group's position, from 1, and not from its name; the node data
        // below must use the same g + 1.
        fprintf(file, "  <key id=\"group%d\" for=\"node\" attr.name=\"group:", g + 1);
        WriteXmlText(file, run.groupNames[g]);
        fputs("\" attr.type=\"int\"/>\n", file);
    }
    fputs("  <key id=\"steps\" for=\"edge\" attr.name=\"steps\" attr.type=\"int\"/>\n"
          "  <graph id=\"network\" edgedefault=\"undirected\">\n",
          file);
    char name[NAME_SIZE];
    for (int h = 0; h < haplotypes; h++) {
        // The haplotype's row in the table: count[0] is the total, count[1 + g] the number in
        // group g.
        const int* count = counted.data() + (size_t)h * (size_t)(groups + 1);
        fprintf(file,
                "    <node id=\"%d\"><data key=\"kind\">haplotype</data><data key=\"frequency\">%d</data>"
                "<data key=\"count\">%d</data><data key=\"name\">",
                network.haplotypes[(size_t)h].number, network.haplotypes[(size_t)h].frequency, count[0]);
        PlainName(&run.alignment[network.representatives[(size_t)h]], name);
        WriteXmlText(file, name);
        fputs("</data>", file);
        for (int g = 0; g < groups; g++) fprintf(file, "<data key=\"group%d\">%d</data>", g + 1, count[1 + g]);
        fputs("</node>\n", file);
    }
    // Unsampled vertices follow the haplotypes in vertex numbering, hence haplotypes + u. They
    // stand for no sequences, so both counts are 0 and no name or group data is written.
    for (size_t u = 0; u < network.unsampledKind.size(); u++) {
        fputs("    <node id=\"", file);
        PutNodeId(file, network, names, haplotypes + (int)u);
        fprintf(file,
                "\"><data key=\"kind\">%s</data><data key=\"frequency\">0</data><data key=\"count\">0</data></node>\n",
                names.prefix[u] == 'm' ? "median" : "intermediate");
    }
    for (const NetworkLink& link : network.links) {
        // The graph is undirected, so the order of the ends changes only which one is written as
        // source, not the link itself.
        const bool inOrder = EndComesFirst(network.haplotypes.data(), haplotypes, link.a, link.b);
        fputs("    <edge source=\"", file);
        PutNodeId(file, network, names, inOrder ? link.a : link.b);
        fputs("\" target=\"", file);
        PutNodeId(file, network, names, inOrder ? link.b : link.a);
        fprintf(file, "\"><data key=\"steps\">%d</data></edge>\n", link.steps);
    }
    fputs("  </graph>\n</graphml>\n", file);
}
