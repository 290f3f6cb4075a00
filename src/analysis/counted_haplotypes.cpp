// Each sequence counted once: with -m or a limit above 0 a sequence can be
// a member of several haplotypes, and every count per haplotype that must
// add up to the number of sequences takes it in the first of them.
#include "analysis/analysis.h"
#include "base/run_state.h"

void CountEachSequenceOnce() {
    const int ntaxa = run.ntaxa;
    int* counted = AllocateIntVector(ntaxa, "countedHaplotype");
    for (int t = 0; t < ntaxa; t++) counted[t] = -1;
    // The member lists in the order of the haplotypes: the first list that
    // holds a sequence takes it. Every sequence is in some list.
    for (int h = 0; h < run.numHaplotypes; h++)
        for (int m = run.memberStart[h]; m < run.memberStart[h + 1]; m++)
            if (counted[run.haplotypeMembers[m]] < 0) counted[run.haplotypeMembers[m]] = h;
    run.countedHaplotype = counted;
}
