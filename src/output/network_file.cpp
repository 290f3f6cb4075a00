// The haplotype network of a run, built once for the picture (-w) and the
// GraphML (--graphml): the minimum spanning network from the distances of
// the representatives counted in full, or the median-joining or parsimony
// network of their codes at the sites where none has missing data; the
// picture counts each sequence once, per group when the run has groups, and
// names the members in the circles' titles.
#include "analysis/analysis.h"
#include "analysis/network_methods.h"
#include "input/input.h"
#include "output/output.h"
#include "base/run_state.h"

#include <cstdlib>
#include <vector>

namespace {

void BuildSpanningNetwork(RunNetwork* network) {
    const int count = (int)network->representatives.size();
    int* distance = AllocateIntVector((long long)count * count, "networkDistances");
    CountRepresentativeDistances(network->representatives.data(), count, distance);
    network->links = MinimumSpanningNetwork(distance, count);
    free(distance);
}

void BuildMethodNetwork(RunNetwork* network) {
    const int count = (int)network->representatives.size();
    std::vector<const char*> rows((size_t)count);
    for (int h = 0; h < count; h++) rows[(size_t)h] = run.alignment[network->representatives[(size_t)h]].site;
    const NetworkSites sites = ChooseNetworkSites(rows.data(), count, run.nsites, run.settings.gapsAsFifthState);
    std::vector<std::string> codes((size_t)count);
    for (int h = 0; h < count; h++) codes[(size_t)h] = CodesAtSites(rows[(size_t)h], sites.varying);
    const bool parsimony = run.settings.networkMethod == NETWORK_PARSIMONY;
    int limit = -1;
    if (parsimony) limit = run.settings.parsimonyLimit >= 0 ? run.settings.parsimonyLimit : ParsimonyConnectionLimit(sites.used);
    const MethodNetwork built = NetworkOfMethod(run.settings.networkMethod, codes, run.settings.epsilon, limit);
    if (built.mediansBounded)
        fprintf(run.errorStream, "\nThe median-joining network stopped at %d medians; what was found is drawn\n",
                MOST_MEDIANS);
    network->links = built.links;
    network->unsampledKind.assign(built.kind.begin() + count, built.kind.end());
    NetworkMethodPart& part = network->method;
    part.description = parsimony ? "Statistical parsimony network" : "Median-joining network";
    part.unsampledCount = (int)network->unsampledKind.size();
    part.unsampledKind = network->unsampledKind.data();
    part.sitesUsed = sites.used;
    part.sitesLeftOut = sites.leftOut;
    part.networkCount = NetworkComponents(built);
    part.limit = limit;
    network->hasMethod = 1;
}

}  // namespace

void BuildRunNetwork(RunNetwork* network) {
    const char* outerLabel = run.libraryLabel;
    run.libraryLabel = "networkFile";
    const int count = run.numHaplotypes;
    // Haplotype h + 1 is represented by the first member of its list, as in
    // the report and the haplotype file.
    network->representatives.resize((size_t)count);
    for (int h = 0; h < count; h++) network->representatives[(size_t)h] = run.haplotypeMembers[run.memberStart[h]];
    network->haplotypes.resize((size_t)count);
    for (int h = 0; h < count; h++) network->haplotypes[(size_t)h] = {h + 1, run.hapFreq[h], run.hapFreq[h], nullptr};
    network->hasMethod = 0;
    if (run.settings.networkMethod == NETWORK_MINIMUM_SPANNING)
        BuildSpanningNetwork(network);
    else
        BuildMethodNetwork(network);
    run.libraryLabel = outerLabel;
}

void WriteHaplotypeNetwork(FILE* file, const RunNetwork& network) {
    const char* outerLabel = run.libraryLabel;
    run.libraryLabel = "networkFile";
    const int count = (int)network.haplotypes.size();
    // The members' names in the order of the lists, for the circles' titles.
    const int memberTotal = run.memberStart[count];
    std::vector<char> nameText((size_t)run.ntaxa * NAME_SIZE);
    for (int t = 0; t < run.ntaxa; t++) PlainName(&run.alignment[t], &nameText[(size_t)t * NAME_SIZE]);
    std::vector<const char*> memberNames((size_t)memberTotal);
    for (int m = 0; m < memberTotal; m++) memberNames[(size_t)m] = &nameText[(size_t)run.haplotypeMembers[m] * NAME_SIZE];

    std::vector<int> counted((size_t)count, 0);
    for (int t = 0; t < run.ntaxa; t++) counted[(size_t)run.countedHaplotype[t]]++;
    std::vector<NetworkHaplotype> haplotypes = network.haplotypes;
    for (int h = 0; h < count; h++) {
        haplotypes[(size_t)h].count = counted[(size_t)h];
        haplotypes[(size_t)h].members = &memberNames[(size_t)run.memberStart[h]];
    }
    NetworkPicture picture = {run.infile,
                              run.ntaxa,
                              run.nsites,
                              run.numVariableSites,
                              count,
                              haplotypes.data(),
                              network.links.data(),
                              (int)network.links.size(),
                              network.hasMethod ? &network.method : nullptr};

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
    picture.pins = run.layoutPins;
    picture.pinCount = run.numLayoutPins;
    WriteNetworkSvg(file, &picture);
    run.libraryLabel = outerLabel;
}
