// The haplotype file: one representative row per haplotype, in PHYLIP,
// NEXUS or FASTA form. The rows go out straight from where they lie (the
// mapped input, for most), a few hundred kilobytes a write.
#include "input/input.h"
#include "output/output.h"
#include "base/run_state.h"

#include <cstring>
#include <utility>
#include <sys/uio.h>
#include <vector>

namespace {

// The number of codes in every written row.
int CharacterCount() { return run.settings.printAllSites == 1 ? run.nsites : run.numVariableSites; }

// The codes of representative t: its whole row, or its codes at the variable
// sites, which the reduced alignment holds in order.
const char* CodesOf(int t) {
    const SequenceRecord* rows = run.settings.printAllSites == 1 ? run.alignment : run.varAlignment;
    return rows[t].site;
}

// The version the NEXUS haplotype file names in its comment line. It is not
// PROGRAM_VERSION: the line has read "1.0" since the first NEXUS file the
// program wrote, and the pipelines that compare haplotype files byte for
// byte must find it unchanged whatever release wrote the file.
const char NEXUS_COMMENT_VERSION[] = "1.0";

// Room for every name field: ">", 49 characters and a line end.
const int FIELD_SIZE = REPRESENTATIVE_FIELD_SIZE;

}  // namespace

void WriteRepresentativeRows(FILE* file, int (*formatField)(char* field, int t)) {
    static char lineEnd[] = "\n";
    const size_t codes = (size_t)CharacterCount();
    std::vector<char> fields((size_t)run.numHaplotypes * FIELD_SIZE);
    std::vector<struct iovec> pieces;
    pieces.reserve((size_t)run.numHaplotypes * 3);
    for (int h = 0; h < run.numHaplotypes; h++) {
        const int t = run.haplotypeMembers[run.memberStart[h]];
        char* field = &fields[(size_t)h * FIELD_SIZE];
        int length = formatField(field, t);
        pieces.push_back({field, (size_t)length});
        if (codes > 0) pieces.push_back({(void*)CodesOf(t), codes});
        pieces.push_back({lineEnd, 1});
    }
    WriteStraightKeeping(file, std::move(pieces), std::move(fields));
}

namespace {

// The NEXUS name field: the name cut at 20 characters, as ever; but a name
// that holds a blank or a tab (only the readings of other layouts make
// them) is quoted as NEXUS quotes it, each ' inside doubled, and cut inside
// its quotes, so that the file reads back.
int NexusNameField(char* field, int t) {
    const SequenceRecord* record = &run.alignment[t];
    if (strpbrk(record->name, " \t") == nullptr) return snprintf(field, FIELD_SIZE, "%-20.20s ", record->name);
    const int WIDTH = 20;
    char plain[NAME_SIZE];
    PlainName(record, plain);
    char quoted[WIDTH + 1];
    int length = 0;
    quoted[length++] = '\'';
    for (const char* c = plain; *c != '\0'; c++) {
        int room = *c == '\'' ? 2 : 1;
        if (length + room > WIDTH - 1) break;
        quoted[length++] = *c;
        if (*c == '\'') quoted[length++] = '\'';
    }
    quoted[length++] = '\'';
    quoted[length] = '\0';
    return snprintf(field, FIELD_SIZE, "%-20s ", quoted);
}

}  // namespace

void WriteHaplotypesPhylip(FILE* file) {
    fprintf(file, "%d %d\n", run.numHaplotypes, CharacterCount());
    WriteRepresentativeRows(file, [](char* field, int t) { return snprintf(field, FIELD_SIZE, "%-10.10s", run.alignment[t].name); });
}

void WriteHaplotypesNexus(FILE* file) {
    fprintf(file, "#NEXUS \n\n");
    fprintf(file, "[!Data file imported from %s %s ]\n", PROGRAM_NAME, NEXUS_COMMENT_VERSION);
    fprintf(file, "\nBEGIN DATA;\n\tDIMENSIONS NTAX=%d NCHAR=%d;\n\tFORMAT MISSING=? GAP=- DATATYPE=DNA;\n\tMATRIX\n",
            run.numHaplotypes, CharacterCount());
    WriteRepresentativeRows(file, NexusNameField);
    fprintf(file, "\t;\nEND;\n\n");
}

void WriteHaplotypesFasta(FILE* file) {
    WriteRepresentativeRows(file, [](char* field, int t) {
        char name[NAME_SIZE];
        PlainName(&run.alignment[t], name);
        return snprintf(field, FIELD_SIZE, ">%s\n", name);
    });
}

const HaplotypeFormat* HaplotypeFileFormat() {
    static const HaplotypeFormat PHYLIP = {"phylip", "outfilePhy", WriteHaplotypesPhylip};
    static const HaplotypeFormat NEXUS = {"nexus", "outfileNex", WriteHaplotypesNexus};
    static const HaplotypeFormat FASTA = {"fasta", "outfileFasta", WriteHaplotypesFasta};
    if (run.settings.exportFasta != 0) return &FASTA;
    return run.settings.exportNexus != 0 ? &NEXUS : &PHYLIP;
}
