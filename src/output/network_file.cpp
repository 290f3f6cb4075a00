// The network picture of a run (-w): the minimum spanning network of the
// haplotypes, from the distances of their representatives counted in full,
// drawn as SVG with each sequence counted once, per group when the run has
// groups, and the members' names in the circles' titles.
#include "analysis/analysis.h"
#include "input/input.h"
#include "output/output.h"
#include "base/run_state.h"

#include <cstdlib>
#include <vector>

void WriteHaplotypeNetwork(FILE* file) {
    const char* outerLabel = run.libraryLabel;
    run.libraryLabel = "networkFile";
    const int count = run.numHaplotypes;
    // Haplotype h + 1 is represented by the first member of its list, as in
    // the report and the haplotype file.
    int* representatives = AllocateIntVector(count, "representatives");
    for (int h = 0; h < count; h++) representatives[h] = run.haplotypeMembers[run.memberStart[h]];
    int* distance = AllocateIntVector((long long)count * count, "networkDistances");
    CountRepresentativeDistances(representatives, count, distance);
    const std::vector<NetworkLink> links = MinimumSpanningNetwork(distance, count);
    free(distance);
    free(representatives);

    // The members' names in the order of the lists, for the circles' titles.
    const int memberTotal = run.memberStart[count];
    std::vector<char> nameText((size_t)run.ntaxa * NAME_SIZE);
    for (int t = 0; t < run.ntaxa; t++) PlainName(&run.alignment[t], &nameText[(size_t)t * NAME_SIZE]);
    std::vector<const char*> memberNames((size_t)memberTotal);
    for (int m = 0; m < memberTotal; m++) memberNames[(size_t)m] = &nameText[(size_t)run.haplotypeMembers[m] * NAME_SIZE];

    std::vector<int> counted((size_t)count, 0);
    for (int t = 0; t < run.ntaxa; t++) counted[(size_t)run.countedHaplotype[t]]++;
    std::vector<NetworkHaplotype> haplotypes((size_t)count);
    for (int h = 0; h < count; h++)
        haplotypes[(size_t)h] = {h + 1, run.hapFreq[h], counted[(size_t)h], &memberNames[(size_t)run.memberStart[h]]};
    NetworkPicture picture = {run.infile, run.ntaxa,         run.nsites,   run.numVariableSites,
                              count,      haplotypes.data(), links.data(), (int)links.size()};

    NetworkGroups groups = {run.numGroups, run.groupNames, nullptr, nullptr};
    std::vector<int> sizes((size_t)run.numGroups, 0), groupCounts((size_t)count * run.numGroups, 0);
    if (run.sequenceGroup != nullptr) {
        for (int t = 0; t < run.ntaxa; t++) {
            sizes[(size_t)run.sequenceGroup[t]]++;
            groupCounts[(size_t)run.countedHaplotype[t] * run.numGroups + run.sequenceGroup[t]]++;
        }
        groups.sizes = sizes.data();
        groups.counts = groupCounts.data();
        picture.groups = &groups;
    }
    WriteNetworkSvg(file, &picture);
    run.libraryLabel = outerLabel;
}
