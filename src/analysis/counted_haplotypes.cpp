// Each sequence counted once: with -m or a limit above 0 a sequence can be
// a member of several haplotypes, and every count per haplotype that must
// add up to the number of sequences takes it in the first of them.
#include "analysis/analysis.h"
#include "base/run_state.h"

#include <vector>

void CountEachSequenceOnce() {
    const int ntaxa = run.ntaxa;
    int* counted = AllocateIntVector(ntaxa, "countedHaplotype");
    std::vector<int> representatives;
    representatives.reserve((size_t)run.numHaplotypes);
    for (int j = 0; j < ntaxa; j++) {
        if (run.uniqueSeq[j] == 1) {
            // A representative is no member of an earlier haplotype.
            counted[j] = (int)representatives.size();
            representatives.push_back(j);
            continue;
        }
        // Every other sequence is a member of some earlier haplotype.
        int h = 0;
        const int last = (int)representatives.size() - 1;
        while (h < last && !IsHaplotypeMember(representatives[h], j)) h++;
        counted[j] = h;
    }
    run.countedHaplotype = counted;
}
