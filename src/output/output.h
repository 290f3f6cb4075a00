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
// FASTA: > and the whole name (without the quotes of a quoted NEXUS name),
// then the row on one line.
void WriteHaplotypesFasta();

// The membership table (-t), at the haplotype file's name + ".tsv": a header
// line, then haplotype, frequency, sequence number, name and 1 for the
// representative (0 for a member), one row per membership.
void WriteMembershipTable();
void WriteMembershipRows(FILE* file);

struct SequenceRecord;
// The name of a record as other programs take it: a name read in quotes by
// a NEXUS reading loses its quotes ('' is one quote). out has NAME_SIZE bytes.
void PlainName(const SequenceRecord* record, char* out);

#endif
