// The haplotype file: one representative row per haplotype, in PHYLIP,
// NEXUS or FASTA form.
#include "input/input.h"
#include "output/output.h"
#include "run/run.h"

namespace {

// The number of codes in every written row.
int CharacterCount() { return run.settings.printAllSites == 1 ? run.nsites : run.numVariableSites; }

// The codes of representative t: its whole row, or its codes at the variable
// sites, which the reduced alignment holds in order.
void WriteCodes(FILE* file, int t) {
    const SequenceRecord* rows = run.settings.printAllSites == 1 ? run.alignment : run.varAlignment;
    const size_t codes = (size_t)CharacterCount();
    if (codes > 0) fwrite(rows[t].site, 1, codes, file);
}

// Writes the representatives' rows, each after its name field.
void WriteRows(FILE* file, const char* nameFormat) {
    for (int t = 0; t < run.ntaxa; t++) {
        if (run.uniqueSeq[t] != 1) continue;
        fprintf(file, nameFormat, run.alignment[t].name);
        WriteCodes(file, t);
        fputc('\n', file);
    }
}

}  // namespace

void WriteHaplotypesPhylip(FILE* file) {
    fprintf(file, "%d %d\n", run.numHaplotypes, CharacterCount());
    WriteRows(file, "%-10.10s");
}

void WriteHaplotypesNexus(FILE* file) {
    fprintf(file, "#NEXUS \n\n");
    fprintf(file, "[!Data file imported from Tarvello 1.0 ]\n");
    fprintf(file, "\nBEGIN DATA;\n\tDIMENSIONS NTAX=%d NCHAR=%d;\n\tFORMAT MISSING=? GAP=- DATATYPE=DNA;\n\tMATRIX\n",
            run.numHaplotypes, CharacterCount());
    WriteRows(file, "%-20.20s ");
    fprintf(file, "\t;\nEND;\n\n");
}

void WriteHaplotypesFasta(FILE* file) {
    char name[NAME_SIZE];
    for (int t = 0; t < run.ntaxa; t++) {
        if (run.uniqueSeq[t] != 1) continue;
        PlainName(&run.alignment[t], name);
        fprintf(file, ">%s\n", name);
        WriteCodes(file, t);
        fputc('\n', file);
    }
}
