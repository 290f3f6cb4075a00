// Pairwise distances. A column where every row holds the same code adds
// nothing to either matrix under any setting, so only the other columns are
// packed into bit planes and compared (distance_kernel.cpp).
#include "analysis/analysis.h"
#include "input/input.h"
#include "run/run.h"

#include <cstdlib>

namespace {

WIDE_VECTOR_CLONES void MarkDifferences(const char* __restrict row, const char* __restrict first, int nsites,
                                        unsigned char* __restrict differs) {
    for (int k = 0; k < nsites; k++) differs[k] |= (unsigned char)(row[k] != first[k]);
}

// Writes the columns where some row differs from the first row into
// columns (room for nsites); returns their number.
int NonConstantColumns(const SequenceRecord* alignment, int ntaxa, int nsites, int* columns) {
    unsigned char* differs = (unsigned char*)AllocateCharVector(nsites, "differs");
    for (int t = 1; t < ntaxa; t++) MarkDifferences(alignment[t].site, alignment[0].site, nsites, differs);
    int count = 0;
    for (int k = 0; k < nsites; k++)
        if (differs[k]) columns[count++] = k;
    free(differs);
    return count;
}

}  // namespace

void ComputeDistances() {
    run.distance = AllocateIntMatrix(run.ntaxa, run.ntaxa, "distance");
    run.missDistance = AllocateIntMatrix(run.ntaxa, run.ntaxa, "missDistance");
    if (run.ntaxa < 2) return;

    int* columns = AllocateIntVector(run.nsites, "columns");
    int numColumns = NonConstantColumns(run.alignment, run.ntaxa, run.nsites, columns);
    PackedRows packed = PackColumns(run.alignment, run.ntaxa, columns, numColumns);
    free(columns);
    ComputePackedDistances(&packed, run.settings.gapsAsFifthState, run.settings.countMissing, run.distance,
                           run.missDistance);
    free(packed.storage);
}

void ComputeDistancesPlain(const SequenceRecord* alignment, int ntaxa, int nsites, int gapsAsFifthState,
                           int countMissing, int** distance, int** missDistance) {
    for (int i = 0; i < ntaxa; i++) {
        for (int j = i + 1; j < ntaxa; j++) {
            int nucleotide = 0, gap = 0, missing = 0;
            for (int k = 0; k < nsites; k++) {
                char a = alignment[i].site[k];
                char b = alignment[j].site[k];
                if (a == b) continue;
                if (a == '?' || b == '?')
                    missing++;
                else if (a == '-' || b == '-')
                    gap++;
                else
                    nucleotide++;
            }
            if (gapsAsFifthState != 0)
                nucleotide += gap;
            else
                missing += gap;
            if (countMissing == 1) nucleotide += missing;
            missDistance[j][i] = missDistance[i][j] = missing;
            distance[j][i] = distance[i][j] = nucleotide;
        }
    }
}
