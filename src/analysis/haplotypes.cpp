// Haplotype collapsing: one greedy pass in input order.
#include "analysis/analysis.h"
#include "base/run_state.h"

void FindHaplotypes() {
    const int ntaxa = run.ntaxa;
    int* uniqueSeq = AllocateIntVector(ntaxa, "uniqueSeq");
    for (int i = 0; i < ntaxa; i++) uniqueSeq[i] = 1;
    int* hapFreq = AllocateIntVector(MAX_TAXA, "hapFreq");

    int numHaplotypes = 0;
    for (int i = 0; i < ntaxa; i++) {
        if (uniqueSeq[i] != 1) continue;
        hapFreq[numHaplotypes++] = 1;  // i itself
        // A later sequence within the limit is counted even when an earlier
        // haplotype has already taken it.
        for (int j = i + 1; j < ntaxa; j++) {
            if (IsHaplotypeMember(i, j)) {
                uniqueSeq[j] = 0;
                hapFreq[numHaplotypes - 1]++;
            }
        }
    }
    run.uniqueSeq = uniqueSeq;
    run.hapFreq = hapFreq;
    run.numHaplotypes = numHaplotypes;
}
