// The membership table: one tab-separated row for every sequence of every
// haplotype, in the order of the report's list of haplotype numbers, for
// scripts that count haplotypes per population.
#include "input/input.h"
#include "output/output.h"
#include "base/run_state.h"

#include <cstring>

namespace {

void WriteTableRow(FILE* file, int h, int frequency, int sequence, int isRepresentative) {
    char name[NAME_SIZE];
    PlainName(&run.alignment[sequence], name);
    fprintf(file, "%d\t%d\t%d\t", h + 1, frequency, sequence + 1);
    WriteTableCell(file, name);
    fprintf(file, "\t%d", isRepresentative);
    if (run.sequenceGroup != nullptr) {
        fprintf(file, "\t%d\t", run.countedHaplotype[sequence] == h ? 1 : 0);
        WriteTableCell(file, run.groupNames[run.sequenceGroup[sequence]]);
    }
    fputc('\n', file);
}

}  // namespace

void WriteTableCell(FILE* file, const char* text) {
    // A cell that holds a double quote is quoted as RFC 4180 quotes a
    // field, each quote doubled, so that R's read.delim and pandas read
    // every row whole.
    int quoted = strchr(text, '"') != nullptr;
    if (quoted) fputc('"', file);
    for (const char* c = text; *c != '\0'; c++) {
        if (*c == '"') fputc('"', file);
        fputc(*c == '\t' || *c == '\n' || *c == '\r' ? ' ' : *c, file);
    }
    if (quoted) fputc('"', file);
}

void WriteMembershipTable(FILE* file) {
    fprintf(file, "haplotype\tfrequency\tsequence\tname\trepresentative%s\n",
            run.sequenceGroup != nullptr ? "\tcounted\tgroup" : "");
    for (int h = 0; h < run.numHaplotypes; h++) {
        // The representative comes first in its list.
        for (int m = run.memberStart[h]; m < run.memberStart[h + 1]; m++)
            WriteTableRow(file, h, run.hapFreq[h], run.haplotypeMembers[m], m == run.memberStart[h]);
    }
}
