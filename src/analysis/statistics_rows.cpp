// The rows of the statistics table: all sequences, then each group's, each
// sequence in the haplotype it is counted in.
#include "analysis/analysis.h"
#include "analysis/statistics.h"
#include "input/input.h"
#include "base/run_state.h"

#include <new>
#include <vector>

namespace {

DiversityFigures FiguresOf(const std::vector<int>& sequences, DeletionRule rule) {
    std::vector<const char*> rows;
    std::vector<int> haplotypeOf;
    rows.reserve(sequences.size());
    haplotypeOf.reserve(sequences.size());
    for (int t : sequences) {
        rows.push_back(run.alignment[t].site);
        haplotypeOf.push_back(run.countedHaplotype[t]);
    }
    return ComputeDiversity(rows.data(), haplotypeOf.data(), (int)sequences.size(), run.nsites, rule);
}

}  // namespace

void ComputeStatistics() {
    const DeletionRule rule = run.settings.pairwiseDeletion ? PAIRWISE_DELETION : COMPLETE_DELETION;
    const int groups = run.sequenceGroup != nullptr ? run.numGroups : 0;
    run.libraryLabel = "statistics";
    std::vector<std::vector<int>> members((size_t)groups + 1);
    for (int t = 0; t < run.ntaxa; t++) {
        members[0].push_back(t);
        if (groups > 0) members[(size_t)run.sequenceGroup[t] + 1].push_back(t);
    }
    run.statistics = new DiversityFigures[(size_t)groups + 1];
    for (int r = 0; r <= groups; r++) run.statistics[r] = FiguresOf(members[(size_t)r], rule);
    run.numStatisticsRows = groups + 1;
    run.libraryLabel = nullptr;
}
