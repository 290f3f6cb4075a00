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

#endif
