// The haplotype file: one representative row per haplotype, in PHYLIP or
// NEXUS form, named as the input path followed by ".haps".
#include "input/input.h"
#include "output/output.h"
#include "run/run.h"

namespace {

// The haplotype file, opened as the report stream.
OutputFile OpenHaplotypeFile(const char* name) {
    OutputFile file = {name, "cannot create haplotype file", "cannot write haplotype file", nullptr, nullptr, nullptr};
    OpenOutputFiles(&file, 1);
    run.reportStream = file.stream;
    return file;
}

void CloseHaplotypeFile(OutputFile* file) {
    run.reportStream = nullptr;
    CommitOutputFiles(file, 1);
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
    OutputFile haps = OpenHaplotypeFile(run.outfilePhy);
    FILE* file = haps.stream;
    fprintf(file, "%d %d\n", run.numHaplotypes, CharacterCount());
    WriteRows(file, "%-10.10s");
    CloseHaplotypeFile(&haps);
}

void WriteHaplotypesNexus() {
    OutputFile haps = OpenHaplotypeFile(run.outfileNex);
    FILE* file = haps.stream;
    fprintf(file, "#NEXUS \n\n");
    fprintf(file, "[!Data file imported from Tarvello 1.0 ]\n");
    fprintf(file, "\nBEGIN DATA;\n\tDIMENSIONS NTAX=%d NCHAR=%d;\n\tFORMAT MISSING=? GAP=- DATATYPE=DNA;\n\tMATRIX\n",
            run.numHaplotypes, CharacterCount());
    WriteRows(file, "%-20.20s ");
    fprintf(file, "\t;\nEND;\n\n");
    CloseHaplotypeFile(&haps);
}
