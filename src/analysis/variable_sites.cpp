// Variable sites under the gap and missing-data settings, and the alignment
// reduced to them.
#include "analysis/analysis.h"
#include "input/input.h"
#include "run/run.h"

#include <cstdlib>
#include <cstring>

namespace {

// Adds each code of a row to its column's set, one bit per code; any other
// byte adds nothing. Row by row, branch-free, so the loop is vectorised.
WIDE_VECTOR_CLONES void AddColumnCodes(const unsigned char* __restrict row, int nsites,
                                       unsigned char* __restrict sets) {
    for (int k = 0; k < nsites; k++) {
        unsigned char code = row[k];
        sets[k] |= (unsigned char)((code == 'A') | (code == 'C') << 1 | (code == 'G') << 2 | (code == 'T') << 3 |
                                   (code == '-') << 4 | (code == '?') << 5);
    }
}

}  // namespace

SequenceRecord* GetVariableSites(SequenceRecord* alignment, int gapsAsFifthState, int countMissing) {
    const int ntaxa = alignment->ntaxa;
    const int nsites = alignment->nsites;

    SequenceRecord* varAlignment = AllocateAlignment(ntaxa, nsites, "varAlignment");
    int* position = AllocateIntVector(nsites, "site");
    run.isVariableSite = AllocateIntVector(nsites, "isVariableSite");
    int* isVariableSite = run.isVariableSite;

    // A site is variable when its column holds two different codes that take
    // part: collect the set of codes of every column, then keep the codes
    // that take part (A C G T always, - and ? by the settings).
    unsigned char* sets = (unsigned char*)AllocateCharVector(nsites, "codeSets");
    for (int t = 0; t < ntaxa; t++) AddColumnCodes((const unsigned char*)alignment[t].site, nsites, sets);
    unsigned takingPart = 1 | 2 | 4 | 8;
    if (gapsAsFifthState == 1 || countMissing == 1) takingPart |= 16;
    if (countMissing == 1) takingPart |= 32;
    for (int k = 0; k < nsites; k++) {
        unsigned set = sets[k] & takingPart;
        isVariableSite[k] = (set & (set - 1)) != 0;  // two codes or more
    }
    free(sets);

    int places = 0;
    for (int k = 0; k < nsites; k++) {
        if (isVariableSite[k] != 1) continue;
        if (alignment->isGapped[k] == 1) varAlignment->isGapped[places] = 1;
        if (alignment->isMissing[k] == 1) varAlignment->isMissing[places] = 1;
        if (alignment->isAmbiguous[k] == 1) varAlignment->isAmbiguous[places] = 1;
        position[places++] = k;
    }
    if (places > 0) {
        int numRuns = 0;
        ColumnRun* runs = ColumnRuns(position, places, &numRuns);
        for (int s = 0; s < ntaxa; s++) {
            memcpy(varAlignment[s].name, alignment[s].name, NAME_SIZE);
            GatherColumns(alignment[s].site, runs, numRuns, varAlignment[s].site);
        }
        free(runs);
    }

    varAlignment->ntaxa = ntaxa;
    varAlignment->nsites = places;
    return varAlignment;
}
