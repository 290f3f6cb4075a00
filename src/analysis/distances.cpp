// Pairwise decisions.
//
// The kernel compares the rows of the reduced alignment (the variable
// sites), which is enough under every setting: the other columns add to no
// distance and hold no plain difference (code_roles.h).
//
// Only whether two rows differ at all can lie outside them: rows equal at
// the variable sites may still differ by missing data elsewhere when
// countMissing is 0 (with it 1 every code takes part and every column
// where rows differ is variable). Such rows are then told apart by their
// whole rows, and a pair of them differs only by missing data when the rows
// differ.
#include "analysis/analysis.h"
#include "analysis/code_roles.h"
#include "analysis/distance_kernel.h"
#include "input/input.h"
#include "base/run_state.h"

#include <cstdlib>
#include <vector>

namespace {

std::vector<const char*> RowsOf(const SequenceRecord* alignment, int ntaxa) {
    std::vector<const char*> codes((size_t)ntaxa);
    for (int t = 0; t < ntaxa; t++) codes[(size_t)t] = alignment[t].site;
    return codes;
}

}  // namespace

void ComputeDistances() {
    const int ntaxa = run.ntaxa;
    const int limit = run.settings.connectionLimit;
    const std::vector<const char*> reduced = RowsOf(run.varAlignment, ntaxa);

    // One row of each class of rows equal at the variable sites.
    std::vector<int> reducedClass((size_t)ntaxa);
    const int reducedCount = ClassesOfEqualRows(reduced.data(), ntaxa, run.numVariableSites, nullptr, reducedClass.data());
    std::vector<const char*> distinct((size_t)reducedCount);
    for (int t = ntaxa - 1; t >= 0; t--) distinct[(size_t)reducedClass[(size_t)t]] = reduced[(size_t)t];

    int* rowClass = AllocateIntVector(ntaxa, "rowClass");
    int classes = reducedCount;
    if (!MissingDataCounts(run.settings.countMissing)) {
        const std::vector<const char*> whole = RowsOf(run.alignment, ntaxa);
        classes = ClassesOfEqualRows(whole.data(), ntaxa, run.nsites, reducedClass.data(), rowClass);
    } else {
        for (int t = 0; t < ntaxa; t++) rowClass[t] = reducedClass[(size_t)t];
    }

    unsigned char* decisions = (unsigned char*)AllocateCharVector((long long)classes * classes, "pairDecisions");
    if (classes == reducedCount) {
        DecidePairs(distinct.data(), reducedCount, run.numVariableSites, run.settings.gapsAsFifthState,
                    run.settings.countMissing, limit, decisions);
    } else {
        unsigned char* reducedDecisions =
            (unsigned char*)AllocateScratch((long long)reducedCount * reducedCount, "pairDecisions");
        DecidePairs(distinct.data(), reducedCount, run.numVariableSites, run.settings.gapsAsFifthState,
                    run.settings.countMissing, limit, reducedDecisions);
        std::vector<int> reducedOf((size_t)classes);
        for (int t = 0; t < ntaxa; t++) reducedOf[(size_t)rowClass[t]] = reducedClass[(size_t)t];
        // Rows equal at the variable sites are at distance 0 (missing data
        // is not counted), and differ only by missing data when they differ.
        const unsigned char sameReduced = DecisionOf(0, limit, true);
        for (int a = 0; a < classes; a++) {
            const int ra = reducedOf[(size_t)a];
            const unsigned char* from = reducedDecisions + (size_t)ra * reducedCount;
            unsigned char* to = decisions + (size_t)a * classes;
            for (int b = 0; b < classes; b++) {
                const int rb = reducedOf[(size_t)b];
                to[b] = ra == rb && a != b ? sameReduced : from[rb];
            }
        }
        free(reducedDecisions);
    }

    run.rowClass = rowClass;
    run.numRowClasses = classes;
    run.pairDecisions = decisions;
}

void CountRepresentativeDistances(const int* rows, int count, int* table) {
    if (count <= 0) return;
    // The variable sites give every distance (see above).
    std::vector<const char*> codes((size_t)count);
    for (int a = 0; a < count; a++) codes[(size_t)a] = run.varAlignment[rows[a]].site;
    CountPairs(codes.data(), count, run.numVariableSites, run.settings.gapsAsFifthState, run.settings.countMissing,
               table);
}
