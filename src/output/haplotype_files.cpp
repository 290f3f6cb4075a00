// The haplotype file: one representative row per haplotype, in PHYLIP or
// NEXUS form, named as the input path followed by ".haps".
#include "input/input.h"
#include "output/output.h"
#include "run/run.h"

#include <sys/stat.h>

namespace {

// Opens the haplotype file (created, or emptied when it exists) and makes it
// the report stream.
FILE* OpenHaplotypeFile(const char* name) {
    FILE* file = fopen(name, "w");
    if (file == nullptr) PrintError("cannot create haplotype file");
    run.reportStream = file;
    return file;
}

// Closes the haplotype file. When a write or the close failed, a partial
// file is removed (only a regular file: a device or whatever a link leads
// to is left as it is) and the run ends with the error.
void CloseHaplotypeFile(FILE* file, const char* name) {
    int failed = ferror(file);
    if (fclose(file) != 0) failed = 1;
    run.reportStream = nullptr;
    if (!failed) return;
    struct stat status;
    if (lstat(name, &status) == 0 && S_ISREG(status.st_mode)) remove(name);
    PrintError("cannot write haplotype file");
}

// The number of codes in every written row.
int CharacterCount() { return run.settings.printAllSites == 1 ? run.nsites : run.numVariableSites; }

// Writes the representatives' rows, each after its name field: the whole
// row, or its codes at the variable sites, which the reduced alignment
// holds in order.
void WriteRows(FILE* file, const char* nameFormat) {
    const SequenceRecord* rows = run.settings.printAllSites == 1 ? run.alignment : run.varAlignment;
    const size_t codes = (size_t)CharacterCount();
    for (int t = 0; t < run.ntaxa; t++) {
        if (run.uniqueSeq[t] != 1) continue;
        fprintf(file, nameFormat, run.alignment[t].name);
        if (codes > 0) fwrite(rows[t].site, 1, codes, file);
        fputc('\n', file);
    }
}

}  // namespace

void WriteHaplotypesPhylip() {
    FILE* file = OpenHaplotypeFile(run.outfilePhy);
    fprintf(file, "%d %d\n", run.numHaplotypes, CharacterCount());
    WriteRows(file, "%-10.10s");
    CloseHaplotypeFile(file, run.outfilePhy);
}

void WriteHaplotypesFasta() {
    FILE* file = OpenHaplotypeFile(run.outfileFasta);
    const SequenceRecord* rows = run.settings.printAllSites == 1 ? run.alignment : run.varAlignment;
    const size_t codes = (size_t)CharacterCount();
    char name[NAME_SIZE];
    for (int t = 0; t < run.ntaxa; t++) {
        if (run.uniqueSeq[t] != 1) continue;
        PlainName(&run.alignment[t], name);
        fprintf(file, ">%s\n", name);
        if (codes > 0) fwrite(rows[t].site, 1, codes, file);
        fputc('\n', file);
    }
    CloseHaplotypeFile(file, run.outfileFasta);
}

void WriteMembershipTable() {
    FILE* file = fopen(run.tableFile, "w");
    if (file == nullptr) PrintError("cannot create table file");
    WriteMembershipRows(file);
    int failed = ferror(file);
    if (fclose(file) != 0) failed = 1;
    if (failed) {
        remove(run.tableFile);
        PrintError("cannot write table file");
    }
}

void WriteHaplotypesNexus() {
    FILE* file = OpenHaplotypeFile(run.outfileNex);
    fprintf(file, "#NEXUS \n\n");
    fprintf(file, "[!Data file imported from Tarvello 1.0 ]\n");
    fprintf(file, "\nBEGIN DATA;\n\tDIMENSIONS NTAX=%d NCHAR=%d;\n\tFORMAT MISSING=? GAP=- DATATYPE=DNA;\n\tMATRIX\n",
            run.numHaplotypes, CharacterCount());
    WriteRows(file, "%-20.20s ");
    fprintf(file, "\t;\nEND;\n\n");
    CloseHaplotypeFile(file, run.outfileNex);
}
