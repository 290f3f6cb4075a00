// The network picture of a run (-w): the minimum spanning network of the
// haplotypes, from the distances of their representatives counted in full,
// drawn as SVG.
#include "analysis/analysis.h"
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

    std::vector<NetworkHaplotype> haplotypes((size_t)count);
    for (int h = 0; h < count; h++) haplotypes[(size_t)h] = {h + 1, run.hapFreq[h]};
    const NetworkPicture picture = {run.infile, run.ntaxa,         run.nsites,   run.numVariableSites,
                                    count,      haplotypes.data(), links.data(), (int)links.size()};
    WriteNetworkSvg(file, &picture);
    run.libraryLabel = outerLabel;
}
