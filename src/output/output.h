// Report and haplotype output. The report sections write to the stream they
// are given (the driver passes the report stream); the haplotype writers
// create the haplotype file and write it through the report stream.
#ifndef TARVELLO_OUTPUT_H
#define TARVELLO_OUTPUT_H

#include <cstdio>

// The date line, the platform line and "Input file: ...".
void PrintReportHeader(FILE* stream);
void PrintRunSettings(FILE* stream);
// RESULTS: the counts of taxa, sites, variable sites and haplotypes.
void PrintResults(FILE* stream);
void PrintSequenceList(FILE* stream);
void PrintHaplotypeNumbers(FILE* stream);
void PrintHaplotypeNames(FILE* stream);

// One row per haplotype representative, in input order: all sites, or only
// the variable ones when printAllSites is 0. A file that cannot be created
// or written ends the run.
void WriteHaplotypesPhylip();
void WriteHaplotypesNexus();

struct NetworkLink;

// What the network picture shows of one haplotype: its number in the report
// and its frequency (at least 1).
struct NetworkHaplotype {
    int number;
    int frequency;
};

// The data of a network picture. links[k].a and .b are positions in
// haplotypes, as MinimumSpanningNetwork (analysis.h) returns them for a
// table in the order of this array.
struct NetworkPicture {
    const char* inputName;  // any bytes; written escaped
    int sequences;
    int sites;
    int variableSites;
    int haplotypeCount;
    const NetworkHaplotype* haplotypes;  // haplotypeCount entries
    const NetworkLink* links;
    int linkCount;
};

// Writes the picture as a standalone SVG 1.1 document sized to its content:
// a title with the name and the counts; one circle per haplotype, its area
// proportional to its frequency, with class="haplotype",
// data-haplotype="N" and data-frequency="F", labelled N; one line per link
// with class="link", data-link="A B" (the smaller number first) and
// data-steps="K", crossed by a tick mark per step up to 10, with the number
// of steps written beside longer links and links of 0 steps; a legend of
// circle sizes. Groups of class lines, step-numbers, circles, labels and
// legend hold those parts. The layout (network_drawing.h) works in integers
// only, so equal input gives equal bytes under every build; no two circles
// overlap, whatever the number of haplotypes. Only writes: the caller
// checks the stream with ferror.
void WriteNetworkSvg(FILE* file, const NetworkPicture* picture);

#endif
