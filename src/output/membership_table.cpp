// The membership table: one tab-separated row for every sequence of every
// haplotype, in the order of the report's list of haplotype numbers, for
// scripts that count haplotypes per population.
#include "input/input.h"
#include "output/output.h"
#include "base/run_state.h"

namespace {

// A tab or a line end inside a name would break the row: it becomes a blank.
void WriteTableRow(FILE* file, int haplotype, int frequency, int sequence, int isRepresentative) {
    char name[NAME_SIZE];
    PlainName(&run.alignment[sequence], name);
    for (char* c = name; *c != '\0'; c++)
        if (*c == '\t' || *c == '\n' || *c == '\r') *c = ' ';
    fprintf(file, "%d\t%d\t%d\t%s\t%d\n", haplotype, frequency, sequence + 1, name, isRepresentative);
}

}  // namespace

void WriteMembershipTable(FILE* file) {
    fprintf(file, "haplotype\tfrequency\tsequence\tname\trepresentative\n");
    for (int h = 0; h < run.numHaplotypes; h++) {
        // The representative comes first in its list.
        for (int m = run.memberStart[h]; m < run.memberStart[h + 1]; m++)
            WriteTableRow(file, h + 1, run.hapFreq[h], run.haplotypeMembers[m], m == run.memberStart[h]);
    }
}
