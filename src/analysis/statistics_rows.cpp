// The rows of the statistics table: all sequences, then each group's, each
// sequence in the haplotype it is counted in.
#include "analysis/analysis.h"
#include "analysis/code_roles.h"
#include "analysis/statistics.h"
#include "input/input.h"
#include "base/run_state.h"

#include <new>
#include <vector>

namespace {

// The rows the figures are computed from: while missing data count, the
// variable sites are the sites whose column holds two codes or more
// (code_roles.h), and every other site holds one code in every sequence:
// one base, which needs no count, or - or ?, which no figure uses. Under
// -m they are fewer, and the whole rows are taken; so they are past the
// limits, where the rows are not reduced (GetVariableSites).
struct StatisticsRows {
    const SequenceRecord* rows;
    int nsites;
    long long uniformSites;
};

StatisticsRows RowsToCount() {
    if (!MissingDataCounts(run.settings.countMissing) || PastTheLimits()) return {run.alignment, run.nsites, 0};
    const unsigned char bases = SITE_HAS_A | SITE_HAS_C | SITE_HAS_G | SITE_HAS_T;
    long long uniform = 0;
    for (int s = 0; s < run.nsites; s++) {
        const unsigned set = run.alignment->codeSets[s];
        uniform += !run.isVariableSite[s] && (set & bases) != 0;
    }
    return {run.varAlignment, run.numVariableSites, uniform};
}

DiversityFigures FiguresOf(const StatisticsRows& source, const std::vector<int>& sequences, DeletionRule rule) {
    std::vector<const char*> rows;
    std::vector<int> haplotypeOf;
    rows.reserve(sequences.size());
    haplotypeOf.reserve(sequences.size());
    for (int t : sequences) {
        rows.push_back(source.rows[t].site);
        haplotypeOf.push_back(run.countedHaplotype[t]);
    }
    return ComputeDiversity(rows.data(), haplotypeOf.data(), (int)sequences.size(), source.nsites,
                            source.uniformSites, rule);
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
    const StatisticsRows source = RowsToCount();
    run.statistics = new DiversityFigures[(size_t)groups + 1];
    for (int r = 0; r <= groups; r++) run.statistics[r] = FiguresOf(source, members[(size_t)r], rule);
    run.numStatisticsRows = groups + 1;
    run.libraryLabel = nullptr;
}
