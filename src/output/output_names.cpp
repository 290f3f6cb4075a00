// The names of the files a run writes: the haplotype file, and beside it the
// table, the network picture, the groups table, the Arlequin project, the
// statistics table and the network's GraphML.
#include "base/run_state.h"
#include "output/output.h"

#include <cstring>

namespace {

// base followed by suffix, in a buffer of at least least bytes.
char* PathWithSuffix(const char* base, const char* suffix, size_t least, const char* label) {
    size_t length = strlen(base) + strlen(suffix) + 1;
    if (length < least) length = least;
    char* path = AllocateCharVector((long long)length, label);
    strcpy(path, base);
    strcat(path, suffix);
    return path;
}

}  // namespace

// The haplotype file name is the input path followed by ".haps", whatever
// the format, or the path given with -o, in a buffer of at least 50 bytes
// named after the format (for the allocation message). The table's name is
// the haplotype file's + ".tsv", the network picture's the haplotype
// file's + ".svg", the groups table's + ".groups.tsv", the Arlequin
// project's + ".arp", the statistics table's + ".stats.tsv", the
// GraphML's + ".graphml" and the network page's + ".html".
void FormHaplotypeFileName() {
    const char* base = run.settings.outputPath != nullptr ? run.settings.outputPath : run.infile;
    const char* suffix = run.settings.outputPath != nullptr ? "" : ".haps";
    char* name = PathWithSuffix(base, suffix, 50, HaplotypeFileFormat()->nameLabel);
    run.haplotypeFile = name;
    if (run.settings.writeTable) run.tableFile = PathWithSuffix(name, ".tsv", 0, "tableFile");
    if (run.settings.drawNetwork) run.networkFile = PathWithSuffix(name, ".svg", 0, "networkFile");
    if (run.settings.groupSource != GROUPS_NONE) run.groupsFile = PathWithSuffix(name, ".groups.tsv", 0, "groupsFile");
    if (run.settings.writeArlequin) run.arlequinFile = PathWithSuffix(name, ".arp", 0, "arlequinFile");
    if (run.settings.writeStatistics) run.statisticsFile = PathWithSuffix(name, ".stats.tsv", 0, "statisticsFile");
    if (run.settings.writeGraphml) run.graphmlFile = PathWithSuffix(name, ".graphml", 0, "graphmlFile");
    if (run.settings.writePage) run.pageFile = PathWithSuffix(name, ".html", 0, "pageFile");
}
