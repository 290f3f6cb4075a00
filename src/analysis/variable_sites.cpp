// Variable sites under the gap and missing-data settings, and the alignment
// reduced to them.
#include "analysis/analysis.h"
#include "input/input.h"
#include "run/run.h"

#include <cstdlib>
#include <cstring>

SequenceRecord* GetVariableSites(SequenceRecord* alignment, int gapsAsFifthState, int countMissing) {
    const int ntaxa = alignment->ntaxa;
    const int nsites = alignment->nsites;

    SequenceRecord* varAlignment = AllocateAlignment(ntaxa, nsites, "varAlignment");
    int* position = AllocateIntVector(nsites, "site");
    run.isVariableSite = AllocateIntVector(nsites, "isVariableSite");
    int* isVariableSite = run.isVariableSite;

    // A site is variable when its column holds two different codes that take
    // part: of the column's code set (collected while reading) keep the codes
    // that take part (A C G T always, - and ? by the settings).
    const unsigned char* sets = alignment->codeSets;
    unsigned takingPart = SITE_HAS_A | SITE_HAS_C | SITE_HAS_G | SITE_HAS_T;
    if (gapsAsFifthState == 1 || countMissing == 1) takingPart |= SITE_HAS_GAP;
    if (countMissing == 1) takingPart |= SITE_HAS_MISSING;
    for (int k = 0; k < nsites; k++) {
        unsigned set = sets[k] & takingPart;
        isVariableSite[k] = (set & (set - 1)) != 0;  // two codes or more
    }

    int places = 0;
    for (int k = 0; k < nsites; k++) {
        if (isVariableSite[k] != 1) continue;
        if (alignment->isGapped[k] == 1) varAlignment->isGapped[places] = 1;
        if (alignment->isMissing[k] == 1) varAlignment->isMissing[places] = 1;
        if (alignment->isAmbiguous[k] == 1) varAlignment->isAmbiguous[places] = 1;
        position[places++] = k;
    }
    if (places == nsites) {
        // Every site is variable: the reduced rows are the rows themselves.
        for (int s = 0; s < ntaxa; s++) {
            memcpy(varAlignment[s].name, alignment[s].name, NAME_SIZE);
            varAlignment[s].site = alignment[s].site;
        }
    } else if (places > 0) {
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
