// Variable sites under the gap and missing-data settings, and the alignment
// reduced to them.
#include "analysis/analysis.h"
#include "input/input.h"
#include "run/run.h"

#include <cstring>
#include <vector>

SequenceRecord* GetVariableSites(SequenceRecord* alignment, int gapsAsFifthState, int countMissing) {
    const int ntaxa = alignment->ntaxa;
    const int nsites = alignment->nsites;

    SequenceRecord* varAlignment = AllocateAlignment(ntaxa, nsites, "varAlignment");
    int* position = AllocateIntVector(nsites, "site");
    run.isVariableSite = AllocateIntVector(nsites, "isVariableSite");
    int* isVariableSite = run.isVariableSite;

    unsigned char takesPart[256] = {0};
    takesPart['A'] = takesPart['C'] = takesPart['G'] = takesPart['T'] = 1;
    takesPart['-'] = (gapsAsFifthState == 1 || countMissing == 1);
    takesPart['?'] = (countMissing == 1);

    // Row by row rather than column by column, so the rows are read in
    // order: the first code that takes part is the column's reference, and
    // any later code that takes part and differs makes the site variable.
    std::vector<unsigned char> reference((size_t)nsites, 0);
    std::vector<unsigned char> hasReference((size_t)nsites, 0);
    for (int t = 0; t < ntaxa; t++) {
        const unsigned char* row = (const unsigned char*)alignment[t].site;
        for (int k = 0; k < nsites; k++) {
            unsigned char code = row[k];
            if (!takesPart[code]) continue;
            if (!hasReference[k]) {
                hasReference[k] = 1;
                reference[k] = code;
            } else if (code != reference[k]) {
                isVariableSite[k] = 1;
            }
        }
    }

    int places = 0;
    for (int k = 0; k < nsites; k++) {
        if (isVariableSite[k] != 1) continue;
        if (alignment->isGapped[k] == 1) varAlignment->isGapped[places] = 1;
        if (alignment->isMissing[k] == 1) varAlignment->isMissing[places] = 1;
        if (alignment->isAmbiguous[k] == 1) varAlignment->isAmbiguous[places] = 1;
        position[places++] = k;
    }
    for (int s = 0; s < ntaxa && places > 0; s++) {
        memcpy(varAlignment[s].name, alignment[s].name, NAME_SIZE);
        const char* from = alignment[s].site;
        char* to = varAlignment[s].site;
        for (int p = 0; p < places; p++) to[p] = from[position[p]];
    }

    varAlignment->ntaxa = ntaxa;
    varAlignment->nsites = places;
    return varAlignment;
}
