// Haplotype collapsing: one greedy pass in input order, then the member
// lists that every output reads.
#include "analysis/analysis.h"
#include "base/run_state.h"

#include <algorithm>
#include <vector>

namespace {

// Past the limits the members come from the lists of the pairs that are
// not 0 (LaterPartners), in one pass: the same greedy rule.
void FindHaplotypesFromLists() {
    const int ntaxa = run.ntaxa;
    int* uniqueSeq = AllocateIntVector(ntaxa, "uniqueSeq");
    for (int i = 0; i < ntaxa; i++) uniqueSeq[i] = 1;
    int* hapFreq = AllocateIntVector(ntaxa, "hapFreq");
    std::vector<int> memberStart;
    std::vector<int> members;
    std::vector<int> partners;
    for (int i = 0; i < ntaxa; i++) {
        if (uniqueSeq[i] != 1) continue;
        LaterPartners(i, PAIR_WITHIN_LIMIT, &partners);
        hapFreq[memberStart.size()] = 1 + (int)partners.size();
        memberStart.push_back((int)members.size());
        members.push_back(i);
        for (int j : partners) {
            uniqueSeq[j] = 0;
            members.push_back(j);
        }
    }
    const int numHaplotypes = (int)memberStart.size();
    memberStart.push_back((int)members.size());
    int* start = AllocateIntVector((long long)numHaplotypes + 1, "memberStart");
    int* listed = AllocateIntVector(members.empty() ? 1 : (long long)members.size(), "haplotypeMembers");
    std::copy(memberStart.begin(), memberStart.end(), start);
    std::copy(members.begin(), members.end(), listed);
    run.uniqueSeq = uniqueSeq;
    run.hapFreq = hapFreq;
    run.numHaplotypes = numHaplotypes;
    run.memberStart = start;
    run.haplotypeMembers = listed;
}

}  // namespace

void FindHaplotypes() {
    if (PastTheLimits()) {
        FindHaplotypesFromLists();
        return;
    }
    const int ntaxa = run.ntaxa;
    int* uniqueSeq = AllocateIntVector(ntaxa, "uniqueSeq");
    for (int i = 0; i < ntaxa; i++) uniqueSeq[i] = 1;
    int* hapFreq = AllocateIntVector(MAX_TAXA, "hapFreq");

    int numHaplotypes = 0;
    long long memberCount = 0;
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
        memberCount += hapFreq[numHaplotypes - 1];
    }

    // The same members again, now that their number is known, in the same
    // order: the representative, then the later sequences within the limit.
    int* memberStart = AllocateIntVector((long long)numHaplotypes + 1, "memberStart");
    int* members = AllocateIntVector(memberCount > 0 ? memberCount : 1, "haplotypeMembers");
    int filled = 0;
    for (int i = 0, h = 0; i < ntaxa; i++) {
        if (uniqueSeq[i] != 1) continue;
        memberStart[h++] = filled;
        members[filled++] = i;
        for (int j = i + 1; j < ntaxa; j++)
            if (IsHaplotypeMember(i, j)) members[filled++] = j;
    }
    memberStart[numHaplotypes] = filled;

    run.uniqueSeq = uniqueSeq;
    run.hapFreq = hapFreq;
    run.numHaplotypes = numHaplotypes;
    run.memberStart = memberStart;
    run.haplotypeMembers = members;
}
