// Alignments made at test time, for inputs too big to keep in the
// repository: seeded random rows over the six site codes, written as
// sequential PHYLIP, NEXUS or FASTA.
#ifndef TARVELLO_E2E_GENERATED_ALIGNMENTS_H
#define TARVELLO_E2E_GENERATED_ALIGNMENTS_H

#include <string>
#include <vector>

struct GeneratedAlignment {
    std::vector<std::string> names;  // "seq0001", "seq0002", ...
    std::vector<std::string> rows;
};

// taxa rows of sites codes drawn from codes ("ACGT-?" for all six), the same
// for the same seed.
GeneratedAlignment RandomAlignment(int taxa, int sites, const std::string& codes, unsigned seed);

// Every row a copy of the first.
GeneratedAlignment IdenticalAlignment(int taxa, int sites, unsigned seed);

// "T S" on the first line, then each name padded to ten characters and its row.
std::string PhylipText(const GeneratedAlignment& alignment);

// A DATA block with DIMENSIONS, FORMAT and MATRIX, rows as "name row".
std::string NexusText(const GeneratedAlignment& alignment);

// A ">name" line before each row, the row wrapped at 60 codes.
std::string FastaText(const GeneratedAlignment& alignment);

#endif
