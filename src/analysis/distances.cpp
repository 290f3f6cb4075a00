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
#include "analysis/candidate_pairs.h"
#include "analysis/code_roles.h"
#include "analysis/distance_kernel.h"
#include "input/input.h"
#include "base/run_state.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

std::vector<const char*> RowsOf(const SequenceRecord* alignment, int ntaxa) {
    std::vector<const char*> codes((size_t)ntaxa);
    for (int t = 0; t < ntaxa; t++) codes[(size_t)t] = alignment[t].site;
    return codes;
}

// Members of classes as lists: start (classes + 1 entries) and members
// (count entries), each list ascending.
void ListByClass(const int* classOf, int count, int classes, int** start, int** members, const char* label) {
    int* first = AllocateIntVector((long long)classes + 1, label);
    int* listed = AllocateIntVector(count > 0 ? count : 1, label);
    for (int c = 0; c <= classes; c++) first[c] = 0;
    for (int t = 0; t < count; t++) first[classOf[t] + 1]++;
    for (int c = 0; c < classes; c++) first[c + 1] += first[c];
    std::vector<int> filled(first, first + classes);
    for (int t = 0; t < count; t++) listed[filled[(size_t)classOf[t]]++] = t;
    *start = first;
    *members = listed;
}

// Past the limits: the decisions of the classes of equal rows as lists of
// the pairs that are not 0 (candidate_pairs.h), both ways round. The whole
// rows are compared: they give the decisions of the variable sites (see
// above), and no reduced copy of every row is made.
void DecideSparsely(const std::vector<const char*>& distinct, int classes) {
    const std::vector<DecidedPair> pairs =
        DecideCandidatePairs(distinct.data(), classes, run.nsites, run.settings.gapsAsFifthState,
                             run.settings.countMissing, run.settings.connectionLimit, run.settings.threads);
    const long long entries = 2 * (long long)pairs.size();
    long long* start = (long long*)AllocateScratch(((long long)classes + 1) * 8, "pairDecisions");
    int* neighbour = (int*)AllocateScratch((entries > 0 ? entries : 1) * 4, "pairDecisions");
    unsigned char* decision = (unsigned char*)AllocateScratch(entries > 0 ? entries : 1, "pairDecisions");
    for (const DecidedPair& p : pairs) {
        start[p.first + 1]++;
        start[p.second + 1]++;
    }
    for (int c = 0; c < classes; c++) start[c + 1] += start[c];
    // Pairs come ordered by first, then second: each list takes its lower
    // neighbours, ascending, then its higher ones.
    std::vector<long long> filled(start, start + classes);
    for (const DecidedPair& p : pairs) {
        long long at = filled[(size_t)p.second]++;
        neighbour[at] = p.first;
        decision[at] = p.decision;
    }
    for (const DecidedPair& p : pairs) {
        long long at = filled[(size_t)p.first]++;
        neighbour[at] = p.second;
        decision[at] = p.decision;
    }
    run.neighbourStart = start;
    run.neighbourClass = neighbour;
    run.neighbourDecision = decision;
    ListByClass(run.rowClass, run.ntaxa, classes, &run.classMemberStart, &run.classMembers, "rowClass");
}

}  // namespace

int PastTheLimits() {
    return run.ntaxa > MAX_TAXA || run.nsites > MAX_SITES;
}

unsigned char SparsePairDecision(int firstClass, int secondClass) {
    if (firstClass == secondClass) return DecisionOf(0, run.settings.connectionLimit, false);
    const int* from = run.neighbourClass + run.neighbourStart[firstClass];
    const int* to = run.neighbourClass + run.neighbourStart[firstClass + 1];
    const int* at = std::lower_bound(from, to, secondClass);
    return at != to && *at == secondClass ? run.neighbourDecision[at - run.neighbourClass] : 0;
}

void ComputeDistances() {
    const int ntaxa = run.ntaxa;
    const int limit = run.settings.connectionLimit;
    if (PastTheLimits()) {
        const std::vector<const char*> whole = RowsOf(run.alignment, ntaxa);
        int* rowClass = AllocateIntVector(ntaxa, "rowClass");
        const int classes = ClassesOfEqualHashedRows(whole.data(), run.alignment->rowHashes, ntaxa, run.nsites,
                                                     run.settings.threads, rowClass);
        std::vector<const char*> distinct((size_t)classes);
        for (int t = ntaxa - 1; t >= 0; t--) distinct[(size_t)rowClass[t]] = whole[(size_t)t];
        run.rowClass = rowClass;
        run.numRowClasses = classes;
        run.pairDecisions = nullptr;
        DecideSparsely(distinct, classes);
        return;
    }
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

    run.rowClass = rowClass;
    run.numRowClasses = classes;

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

    run.pairDecisions = decisions;
}

void CountRepresentativeDistances(const int* rows, int count, int* table) {
    if (count <= 0) return;
    // The variable sites give every distance (see above).
    // Past the limits the whole rows, which give the same distances.
    const bool whole = PastTheLimits() != 0;
    std::vector<const char*> codes((size_t)count);
    for (int a = 0; a < count; a++) codes[(size_t)a] = (whole ? run.alignment : run.varAlignment)[rows[a]].site;
    CountPairs(codes.data(), count, whole ? run.nsites : run.numVariableSites, run.settings.gapsAsFifthState, run.settings.countMissing,
               table);
}

void LaterPartners(int sequence, unsigned char bit, std::vector<int>* partners) {
    partners->clear();
    const int own = run.rowClass[sequence];
    // The later members of the classes whose decision with the sequence's
    // has the bit. Classes are numbered in the order of their first rows
    // and the neighbours are listed by class, so the first members mostly
    // come in ascending order: those go straight into partners, and only
    // the others (later members, and any first member out of order) are
    // sorted and merged in.
    thread_local std::vector<int> others, merged;
    others.clear();
    auto take = [&](int rowClass, unsigned char decision) {
        if ((decision & bit) == 0) return;
        const int* from = run.classMembers + run.classMemberStart[rowClass];
        const int* to = run.classMembers + run.classMemberStart[rowClass + 1];
        if (*from > sequence && (partners->empty() || partners->back() < *from))
            partners->push_back(*from++);
        else
            from = std::upper_bound(from, to, sequence);
        others.insert(others.end(), from, to);
    };
    take(own, DecisionOf(0, run.settings.connectionLimit, false));
    for (long long n = run.neighbourStart[own]; n < run.neighbourStart[own + 1]; n++)
        take(run.neighbourClass[n], run.neighbourDecision[n]);
    if (others.empty()) return;
    std::sort(others.begin(), others.end());
    merged.resize(partners->size() + others.size());
    std::merge(partners->begin(), partners->end(), others.begin(), others.end(), merged.begin());
    partners->swap(merged);
}
