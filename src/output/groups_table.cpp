// The groups table: how many of each haplotype's sequences each group
// holds, each sequence counted once (run.countedHaplotype).
#include "output/output.h"
#include "base/run_state.h"

#include <vector>

void WriteGroupsTable(FILE* file) {
    const int groups = run.numGroups;
    // counts[h * groups + g]: the sequences of group g counted in haplotype h.
    std::vector<int> counts((size_t)run.numHaplotypes * (size_t)groups, 0);
    std::vector<int> sizes((size_t)groups, 0);
    for (int t = 0; t < run.ntaxa; t++) {
        counts[(size_t)run.countedHaplotype[t] * (size_t)groups + (size_t)run.sequenceGroup[t]]++;
        sizes[(size_t)run.sequenceGroup[t]]++;
    }
    fputs("haplotype", file);
    for (int g = 0; g < groups; g++) {
        fputc('\t', file);
        WriteTableCell(file, run.groupNames[g]);
    }
    fputs("\ttotal\n", file);
    for (int h = 0; h < run.numHaplotypes; h++) {
        fprintf(file, "%d", h + 1);
        int sum = 0;
        for (int g = 0; g < groups; g++) {
            int count = counts[(size_t)h * (size_t)groups + (size_t)g];
            fprintf(file, "\t%d", count);
            sum += count;
        }
        fprintf(file, "\t%d\n", sum);
    }
    fputs("total", file);
    for (int g = 0; g < groups; g++) fprintf(file, "\t%d", sizes[(size_t)g]);
    fprintf(file, "\t%d\n", run.ntaxa);
}
