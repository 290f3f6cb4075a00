// The haplotype file: one representative row per haplotype, in PHYLIP or
// NEXUS form, named as the input path followed by ".haps".
#include "input/input.h"
#include "output/output.h"
#include "run/run.h"

#include <vector>

namespace {

// Opens the haplotype file (created, or emptied when it exists) and makes it
// the report stream.
FILE* OpenHaplotypeFile(const char* name) {
    FILE* file = fopen(name, "w");
    if (file == nullptr) PrintError("cannot create haplotype file");
    run.reportStream = file;
    return file;
}

void CloseHaplotypeFile(FILE* file) {
    int failed = ferror(file);
    if (fclose(file) != 0) failed = 1;
    run.reportStream = nullptr;
    if (failed) PrintError("cannot write haplotype file");
}

// The number of codes in every written row.
int CharacterCount() { return run.settings.printAllSites == 1 ? run.nsites : run.numVariableSites; }

// Writes the representatives' rows, each after its name field.
void WriteRows(FILE* file, const char* nameFormat) {
    std::vector<char> variableCodes;
    if (run.settings.printAllSites != 1) variableCodes.resize((size_t)run.numVariableSites);
    for (int t = 0; t < run.ntaxa; t++) {
        if (run.uniqueSeq[t] != 1) continue;
        const SequenceRecord* sequence = &run.alignment[t];
        fprintf(file, nameFormat, sequence->name);
        if (run.settings.printAllSites == 1) {
            fwrite(sequence->site, 1, (size_t)run.nsites, file);
        } else {
            size_t p = 0;
            for (int k = 0; k < run.nsites; k++)
                if (run.isVariableSite[k] == 1) variableCodes[p++] = sequence->site[k];
            // With no variable site the buffer is empty and has no storage.
            if (p > 0) fwrite(variableCodes.data(), 1, p, file);
        }
        fputc('\n', file);
    }
}

}  // namespace

void WriteHaplotypesPhylip() {
    FILE* file = OpenHaplotypeFile(run.outfilePhy);
    fprintf(file, "%d %d\n", run.numHaplotypes, CharacterCount());
    WriteRows(file, "%-10.10s");
    CloseHaplotypeFile(file);
}

void WriteHaplotypesNexus() {
    FILE* file = OpenHaplotypeFile(run.outfileNex);
    fprintf(file, "#NEXUS \n\n");
    fprintf(file, "[!Data file imported from Tarvello 1.0 ]\n");
    fprintf(file, "\nBEGIN DATA;\n\tDIMENSIONS NTAX=%d NCHAR=%d;\n\tFORMAT MISSING=? GAP=- DATATYPE=DNA;\n\tMATRIX\n",
            run.numHaplotypes, CharacterCount());
    WriteRows(file, "%-20.20s ");
    fprintf(file, "\t;\nEND;\n\n");
    CloseHaplotypeFile(file);
}
