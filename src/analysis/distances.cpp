// Pairwise decisions.
//
// The kernel compares the rows of the reduced alignment (the variable
// sites), which is enough under every setting. A column that is not variable
// holds at most one code that takes part, so its differences all involve a
// code that does not: ? (not taking part only when missing data is not
// counted) or - (only under -g -m). Such a difference is missing data and
// counts towards distance only when countMissing is 1; but then every code
// takes part and every non-constant column is variable. So the variable
// sites give every distance, and every plain difference, exactly.
//
// Only whether two rows differ at all can lie outside them, when
// countMissing is 0: rows equal at the variable sites are then told apart by
// their whole rows, and a pair of them differs only by missing data when the
// rows differ.
#include "analysis/analysis.h"
#include "analysis/distance_kernel.h"
#include "input/input.h"
#include "run/run.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Splits the classes of equal reduced rows into classes of equal whole rows,
// numbered in the order of first appearance: sets wholeClass (ntaxa
// entries) and, for each whole class, the reduced class it belongs to in
// reducedOf. Returns the number of whole classes.
int SplitByWholeRows(const SequenceRecord* alignment, int ntaxa, int nsites, const int* reducedClass,
                     int reducedCount, int* wholeClass, int* reducedOf) {
    std::vector<int> members((size_t)reducedCount, 0);
    for (int t = 0; t < ntaxa; t++) members[(size_t)reducedClass[t]]++;
    size_t tableSize = 16;
    while (tableSize < (size_t)ntaxa * 2) tableSize *= 2;
    std::vector<int> table(tableSize, -1);  // whole classes by hash
    std::vector<uint64_t> classHash;
    std::vector<int> firstRow;
    int classes = 0;
    for (int t = 0; t < ntaxa; t++) {
        int reduced = reducedClass[t];
        int found = -1;
        uint64_t hash = 0;
        size_t slot = 0;
        // A row alone in its reduced class needs no whole-row look.
        if (members[(size_t)reduced] > 1) {
            hash = HashBytes(alignment[t].site, nsites) ^ (uint64_t)reduced * 0x9E3779B97F4A7C15ull;
            for (slot = (size_t)hash & (tableSize - 1); table[slot] >= 0; slot = (slot + 1) & (tableSize - 1)) {
                int c = table[slot];
                if (classHash[(size_t)c] == hash && reducedOf[c] == reduced &&
                    memcmp(alignment[firstRow[(size_t)c]].site, alignment[t].site, (size_t)nsites) == 0) {
                    found = c;
                    break;
                }
            }
        }
        if (found < 0) {
            found = classes++;
            reducedOf[found] = reduced;
            classHash.push_back(hash);
            firstRow.push_back(t);
            if (members[(size_t)reduced] > 1) table[slot] = found;
        }
        wholeClass[t] = found;
    }
    return classes;
}

}  // namespace

void ComputeDistances() {
    const int ntaxa = run.ntaxa;
    const SequenceRecord* reduced = run.varAlignment;
    const int numColumns = run.numVariableSites;
    std::vector<const char*> codes((size_t)ntaxa);
    for (int t = 0; t < ntaxa; t++) codes[(size_t)t] = reduced[t].site;

    int* rowClass = AllocateIntVector(ntaxa, "rowClass");
    PackedRows packed = PackDistinctRows(codes.data(), ntaxa, numColumns, rowClass);
    const int reducedCount = packed.count;

    int* reducedOf = nullptr;
    int classes = reducedCount;
    if (run.settings.countMissing == 0) {
        int* reducedClass = (int*)AllocateScratch((long long)ntaxa * 4, "rowClass");
        memcpy(reducedClass, rowClass, (size_t)ntaxa * sizeof(int));
        reducedOf = (int*)AllocateScratch((long long)ntaxa * 4, "rowClass");
        classes = SplitByWholeRows(run.alignment, ntaxa, run.nsites, reducedClass, reducedCount, rowClass, reducedOf);
        free(reducedClass);
    }

    unsigned char* decisions = (unsigned char*)AllocateCharVector((long long)classes * classes, "pairDecisions");
    if (classes == reducedCount) {
        DecidePackedPairs(&packed, run.settings.gapsAsFifthState, run.settings.countMissing,
                          run.settings.connectionLimit, decisions);
    } else {
        unsigned char* reducedDecisions =
            (unsigned char*)AllocateScratch((long long)reducedCount * reducedCount, "pairDecisions");
        DecidePackedPairs(&packed, run.settings.gapsAsFifthState, run.settings.countMissing,
                          run.settings.connectionLimit, reducedDecisions);
        // Rows equal at the variable sites are at distance 0 (missing data
        // is not counted), and differ only by missing data when they differ.
        const unsigned char sameReduced =
            (unsigned char)(PAIR_ONLY_MISSING | (run.settings.connectionLimit >= 0 ? PAIR_WITHIN_LIMIT : 0));
        for (int a = 0; a < classes; a++) {
            const unsigned char* from = reducedDecisions + (size_t)reducedOf[a] * reducedCount;
            unsigned char* to = decisions + (size_t)a * classes;
            for (int b = 0; b < classes; b++) to[b] = reducedOf[a] == reducedOf[b] ? sameReduced : from[reducedOf[b]];
            to[a] = from[reducedOf[a]];
        }
        free(reducedDecisions);
    }
    free(reducedOf);
    FreePackedRows(&packed);

    run.rowClass = rowClass;
    run.numRowClasses = classes;
    run.pairDecisions = decisions;
}

void CountRepresentativeDistances(const int* rows, int count, int* table) {
    if (count <= 0) return;
    // The variable sites give every distance (see above).
    std::vector<const char*> codes((size_t)count);
    for (int a = 0; a < count; a++) codes[(size_t)a] = run.varAlignment[rows[a]].site;
    PackedRows packed = PackRows(codes.data(), count, run.numVariableSites);
    CountPackedDistances(&packed, run.settings.gapsAsFifthState, run.settings.countMissing, table);
    FreePackedRows(&packed);
}
