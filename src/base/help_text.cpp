// The banner and the short help text: fixed texts that every report, every
// -? and every error block carries.
#include "base/run_state.h"

// Starts on the stream's current line and ends with a newline; the lines between open with their
// own newline, so text added here must keep that pattern.
void PrintBanner(FILE* stream) {
    fprintf(stream, "%s %s", PROGRAM_NAME, PROGRAM_VERSION);
    fprintf(stream, "\nCollapses DNA sequences into haplotypes");
    fprintf(stream, "\n________________________________________________________________________\n");
}

// PrintError calls this before it exits, so nothing here may fail through PrintError, or the two
// would call each other without end.
void PrintUsage(FILE* stream) {
    // A hex escape takes every hex digit after it; the space ends it at the single byte 0xA4.
    fprintf(stream, "\n\xA4 HELP \xA4\n");
    fprintf(stream, "\nTARVELLO is a program collapsing sequences to haplotypes.");
    fprintf(stream, "\nBy default gaps are counted as events, so they increment the pairwise distance");
    fprintf(stream, "\nBut you can change this if you want (see below).");
    fprintf(stream, "\nYou can also print the sequences to check that everything is OK.");
    // The defaults quoted from here on are typed by hand and must follow the initialisers in
    // RunSettings.
    fprintf(stream, "\n\nUsage:   -g : Treat gaps as missing data (default is to treat gaps as a 5th state)");
    fprintf(stream, "\n         -p : Print alignment");
    fprintf(stream, "\n         -n : Export haplotypes in NEXUS format (default is PHYLIP format)");
    fprintf(stream, "\n         -v : Do not print invariable sites to the haplotype file (default is to print all sites)");
    fprintf(stream, "\n         -m : Do not count missing data as differences (default is yes)");
    fprintf(stream, "\n         -l : Set connection limit (sequences differing at <= l sites will be collapsed) (default is l=0))");
    fprintf(stream, "\n         -? : Help");
    fprintf(stream, "\n\nCommand line:  tarvello%s infile [-g -p -v -n -l# -?]\n", PROGRAM_VERSION);
}
