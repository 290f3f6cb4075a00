// The files a run writes after its report: the haplotype file, with -t the
// membership table, with -w the network picture, with groups the groups
// table, with --arlequin the Arlequin project, with --stats the statistics
// table, with --graphml the network as GraphML and with --html the network
// page. They are opened together and, by the driver, renamed into place
// together, so that a failure in one leaves every older file as it was.
#include "output/output.h"
#include "base/run_state.h"

#include <cstdlib>

namespace {

// The page holds the very picture the SVG file gets: drawn once into
// memory, then written to both.
void WriteNetworkAndPage(FILE* network, FILE* page, const RunNetwork& haplotypeNetwork) {
    char* svg = nullptr;
    size_t size = 0;
    FILE* memory = open_memstream(&svg, &size);
    if (memory == nullptr) AllocationFailed("networkPage", 0);
    WriteHaplotypeNetwork(memory, haplotypeNetwork);
    if (ferror(memory) || fclose(memory) != 0) AllocationFailed("networkPage", (long long)size);
    fwrite(svg, 1, size, network);
    WriteNetworkPage(page, svg, size);
    free(svg);
}

}  // namespace

void RefuseOutputsTooLarge() {
    // A picture of more circles than this can be neither laid out in time
    // nor read. Every option that draws it (-w, --network=, --html,
    // --layout=) sets drawNetwork.
    const int MOST_DRAWN_HAPLOTYPES = 5000;
    if (run.settings.drawNetwork && run.numHaplotypes > MOST_DRAWN_HAPLOTYPES) {
        snprintf(messageBuffer, sizeof messageBuffer, "the network has %d haplotypes; at most %d can be drawn",
                 run.numHaplotypes, MOST_DRAWN_HAPLOTYPES);
        PrintError(messageBuffer);
    }
    // Pairwise deletion compares every pair of sequences.
    const int MOST_PAIRWISE_SEQUENCES = 20000;
    if (run.settings.writeStatistics && run.settings.pairwiseDeletion && run.ntaxa > MOST_PAIRWISE_SEQUENCES) {
        snprintf(messageBuffer, sizeof messageBuffer, "pairwise deletion is limited to %d sequences",
                 MOST_PAIRWISE_SEQUENCES);
        PrintError(messageBuffer);
    }
}

void WriteOutputFiles(RunOutputs* outputs) {
    OutputFile* files = outputs->files;
    int count = 0;
    files[count++] = {run.haplotypeFile, "cannot create haplotype file", "cannot write haplotype file", nullptr,
                      nullptr, nullptr};
    const int table = count;
    if (run.settings.writeTable)
        files[count++] = {run.tableFile, "cannot create table file", "cannot write table file", nullptr, nullptr, nullptr};
    const int network = count;
    if (run.settings.drawNetwork)
        files[count++] = {run.networkFile, "cannot create network file", "cannot write network file", nullptr, nullptr,
                          nullptr};
    const int groups = count;
    if (run.groupsFile != nullptr)
        files[count++] = {run.groupsFile, "cannot create groups file", "cannot write groups file", nullptr, nullptr,
                          nullptr};
    const int arlequin = count;
    if (run.arlequinFile != nullptr)
        files[count++] = {run.arlequinFile, "cannot create Arlequin file", "cannot write Arlequin file", nullptr,
                          nullptr, nullptr};
    const int statistics = count;
    if (run.settings.writeStatistics)
        files[count++] = {run.statisticsFile, "cannot create statistics file", "cannot write statistics file", nullptr,
                          nullptr, nullptr};
    const int graphml = count;
    if (run.settings.writeGraphml)
        files[count++] = {run.graphmlFile, "cannot create GraphML file", "cannot write GraphML file", nullptr, nullptr,
                          nullptr};
    const int page = count;
    if (run.pageFile != nullptr)
        files[count++] = {run.pageFile, "cannot create network page", "cannot write network page", nullptr, nullptr,
                          nullptr};
    outputs->count = count;
    // The network is built before any file is opened, once for every file that shows it.
    const RunNetwork& haplotypeNetwork = outputs->network;
    if ((run.settings.drawNetwork || run.settings.writeGraphml) && !outputs->networkBuilt)
        BuildRunNetwork(&outputs->network);
    OpenOutputFiles(files, count);

    HaplotypeFileFormat()->write(files[0].stream);
    if (run.settings.writeTable) WriteMembershipTable(files[table].stream);
    if (run.pageFile != nullptr)
        WriteNetworkAndPage(files[network].stream, files[page].stream, haplotypeNetwork);
    else if (run.settings.drawNetwork)
        WriteHaplotypeNetwork(files[network].stream, haplotypeNetwork);
    if (run.groupsFile != nullptr) WriteGroupsTable(files[groups].stream);
    if (run.arlequinFile != nullptr) WriteArlequinProject(files[arlequin].stream);
    if (run.settings.writeStatistics) WriteRunStatistics(files[statistics].stream);
    if (run.settings.writeGraphml) WriteNetworkGraphml(files[graphml].stream, haplotypeNetwork);
}
