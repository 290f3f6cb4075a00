// Variable sites under the gap and missing-data settings, and the alignment
// reduced to them.
#include "analysis/analysis.h"
#include "input/input.h"
#include "run/run.h"

#include <cstdlib>
#include <cstring>

namespace {

// Fills the reduced rows, one block of ntaxa rows of places codes: a row
// listed with the sites where it may differ from the first row starts
// from the first row's reduced codes and takes its own only there; any
// other row has its columns copied, a run of neighbouring columns at a time.
void GatherReducedRows(const SequenceRecord* alignment, SequenceRecord* varAlignment, const int* position,
                       int places) {
    const int ntaxa = alignment->ntaxa;
    const int nsites = alignment->nsites;
    char* block = AllocateCharVector((long long)ntaxa * places, "varAlignment.site");
    for (int s = 0; s < ntaxa; s++) varAlignment[s].site = block + (size_t)s * (size_t)places;

    int numRuns = 0;
    ColumnRun* runs = ColumnRuns(position, places, &numRuns);
    const RowDifferences* lists = alignment->differences;
    int* placeOf = nullptr;  // the place of each variable site, -1 for the others
    if (lists != nullptr) {
        placeOf = AllocateIntVector(nsites, "placeOf");
        for (int k = 0; k < nsites; k++) placeOf[k] = -1;
        for (int p = 0; p < places; p++) placeOf[position[p]] = p;
    }
    GatherColumns(alignment[0].site, runs, numRuns, varAlignment[0].site);
    for (int s = 1; s < ntaxa; s++) {
        char* out = varAlignment[s].site;
        if (lists == nullptr || lists->length[s] < 0) {
            GatherColumns(alignment[s].site, runs, numRuns, out);
            continue;
        }
        memcpy(out, varAlignment[0].site, (size_t)places);
        const int* sites = lists->sites + lists->begin[s];
        const char* row = alignment[s].site;
        for (int d = 0; d < lists->length[s]; d++) {
            int p = placeOf[sites[d]];
            if (p >= 0) out[p] = row[sites[d]];
        }
    }
    free(placeOf);
    free(runs);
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
    for (int s = 0; s < ntaxa && places > 0; s++) memcpy(varAlignment[s].name, alignment[s].name, NAME_SIZE);
    if (places == nsites) {
        // Every site is variable: the reduced rows are the rows themselves.
        for (int s = 0; s < ntaxa; s++) varAlignment[s].site = alignment[s].site;
    } else if (places > 0) {
        GatherReducedRows(alignment, varAlignment, position, places);
    }

    varAlignment->ntaxa = ntaxa;
    varAlignment->nsites = places;
    return varAlignment;
}
