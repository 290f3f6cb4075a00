// The sections of the run report. Every line begins with its own line end;
// numbers have minimum widths and widen, never cut.
#include "input/input.h"
#include "output/output.h"
#include "base/run_state.h"

#include <ctime>
#include <sys/utsname.h>

// Writes the run report as plain text to the caller's stream, one section per function, taking the
// values from the shared run state and assigning none of it. The input, the counts and the member
// lists must therefore be filled in before the section that prints them. No section ends its last
// line, so whatever follows must begin with a line end. Write errors are not checked here and stay
// in the stream's error indicator.
void PrintReportHeader(FILE* stream) {
    time_t now = time(nullptr);
    // ctime's text ends with its own newline, so the system line after it starts without one.
    fprintf(stream, "%s", ctime(&now));
    struct utsname system;
    if (uname(&system) == 0)
        fprintf(stream, "Operating system: %s (%s)", system.sysname, system.machine);
    else
        fprintf(stream, "Cannot recognize OS ");
    fprintf(stream, "\nInput file: %s", run.infile);
}

void PrintRunSettings(FILE* stream) {
    const RunSettings* settings = &run.settings;
    fprintf(stream, "\n\n\nRUN SETTINGS");
    if (settings->gapsAsFifthState != 0)
        fprintf(stream, "\n  Gaps are treated as a fifth state");
    else
        fprintf(stream, "\n  Gaps are treated as missing data");
    // Only the value 1 counts here, while any nonzero gapsAsFifthState selects the fifth state.
    if (settings->countMissing == 1) {
        fprintf(stream, "\n  Consider differences resulting from missing data");
        fprintf(stream, "\n     In this case missing data is equivalent to a fifth state");
    } else {
        fprintf(stream, "\n  Ignore differences resulting from missing data");
        fprintf(stream, "\n     Collapsing in this case can be order dependent, because");
        fprintf(stream, "\n     sequences will be collapsed with the first redundant sequence that is found");
    }
    if (settings->printAllSites == 1)
        fprintf(stream, "\n  Print all sites to the haplotype file");
    else
        fprintf(stream, "\n  Do not print invariable sites to the haplotype file");
    // FormHaplotypeFileName must have set run.haplotypeFile by now.
    fprintf(stream, "\n  Haplotypes exported in %s format to %s", HaplotypeFileFormat()->reportName, run.haplotypeFile);
}

void PrintResults(FILE* stream) {
    fprintf(stream, "\n\n\nRESULTS");
    fprintf(stream, "\n  Number of taxa = %d", run.ntaxa);
    fprintf(stream, "\n  Number of sites = %d", run.nsites);
    fprintf(stream, "\n  Number of variable sites = %d", run.numVariableSites);
    fprintf(stream, "\n  Number of haplotypes = %d", run.numHaplotypes);
}

void PrintSequenceList(FILE* stream) {
    fprintf(stream, "\n\nList of sequence numbers:\n");
    // Indexes from 0 are printed from 1, the same numbers that PrintHaplotypeNumbers gives.
    for (int t = 0; t < run.ntaxa; t++) fprintf(stream, "\n%3d. %s", t + 1, run.alignment[t].name);
}

// Both lists read the member lists (run_state.h): the representative,
// then the other members.
void PrintHaplotypeNumbers(FILE* stream) {
    fprintf(stream, "\n\n\nList of haplotype numbers:\n");
    for (int h = 0; h < run.numHaplotypes; h++) {
        const int* member = run.haplotypeMembers + run.memberStart[h];
        // The next haplotype's start is this one's end, so memberStart needs numHaplotypes + 1
        // entries. With starts 0, 3, 4 and members 0, 2, 5, 1, haplotype 1 prints 1, 3, 6 and
        // haplotype 2 prints 2.
        const int* end = run.haplotypeMembers + run.memberStart[h + 1];
        fprintf(stream, "\nHaplotype %3d | freq = %3d | sequences = %3d ", h + 1, run.hapFreq[h], *member + 1);
        while (++member < end) fprintf(stream, "%2d ", *member + 1);
    }
}

void PrintHaplotypeNames(FILE* stream) {
    fprintf(stream, "\n\n\nList of haplotype names:\n");
    for (int h = 0; h < run.numHaplotypes; h++) {
        const int* member = run.haplotypeMembers + run.memberStart[h];
        const int* end = run.haplotypeMembers + run.memberStart[h + 1];
        // The first member is read before any comparison with end, so a haplotype must have at
        // least one.
        fprintf(stream, "\n%3d. %s [%d]", h + 1, run.alignment[*member].name, run.hapFreq[h]);
        while (++member < end) fprintf(stream, "\n%s", run.alignment[*member].name);
    }
}
