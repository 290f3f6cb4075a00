// Variable sites under the gap and missing-data settings, and the alignment
// reduced to them.
#include "analysis/analysis.h"
#include "analysis/code_roles.h"
#include "analysis/column_runs.h"
#include "input/input.h"
#include "base/run_state.h"

#include <cstdlib>
#include <cstring>

namespace {

// Fills the reduced rows, one block of ntaxa rows of numVariableSites codes
// (place p of a reduced row holds site variableSites[p]): a row listed with
// the sites where it may differ from the first row starts from the first
// row's reduced codes and takes its own only there; any other row has its
// columns copied, a run of neighbouring columns at a time.
void GatherReducedRows(const SequenceRecord* alignment, SequenceRecord* varAlignment, const int* variableSites,
                       int numVariableSites) {
    const int ntaxa = alignment->ntaxa;
    const int nsites = alignment->nsites;
    // The block AllocateAlignment made for rows of nsites codes holds the
    // shorter reduced rows end to end.
    char* block = varAlignment->siteBlock;
    for (int s = 0; s < ntaxa; s++) varAlignment[s].site = block + (size_t)s * (size_t)numVariableSites;

    int numRuns = 0;
    ColumnRun* runs = ColumnRuns(variableSites, numVariableSites, &numRuns);
    const RowDifferences* lists = alignment->differences;
    int* placeOf = nullptr;  // the place of each variable site, -1 for the others
    if (lists != nullptr) {
        placeOf = AllocateIntVector(nsites, "placeOf");
        for (int k = 0; k < nsites; k++) placeOf[k] = -1;
        for (int p = 0; p < numVariableSites; p++) placeOf[variableSites[p]] = p;
    }
    GatherColumns(alignment[0].site, runs, numRuns, varAlignment[0].site);
    for (int s = 1; s < ntaxa; s++) {
        char* out = varAlignment[s].site;
        if (lists == nullptr || lists->length[s] < 0) {
            GatherColumns(alignment[s].site, runs, numRuns, out);
            continue;
        }
        memcpy(out, varAlignment[0].site, (size_t)numVariableSites);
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
    // "site" is the label users see if this allocation fails.
    int* variableSites = AllocateIntVector(nsites, "site");
    run.isVariableSite = AllocateIntVector(nsites, "isVariableSite");
    int* isVariableSite = run.isVariableSite;

    // A site is variable when its column holds two different codes that take
    // part (code_roles.h): of the column's code set, collected while
    // reading, keep those.
    const unsigned char* sets = alignment->codeSets;
    const unsigned takingPart = TakingPartCodeSet(gapsAsFifthState, countMissing);
    for (int k = 0; k < nsites; k++) {
        unsigned set = sets[k] & takingPart;
        isVariableSite[k] = (set & (set - 1)) != 0;  // two codes or more
    }

    int numVariableSites = 0;
    for (int k = 0; k < nsites; k++) {
        if (isVariableSite[k] != 1) continue;
        // The site flags are part of the record; no stage reads them.
        if (alignment->isGapped[k] == 1) varAlignment->isGapped[numVariableSites] = 1;
        if (alignment->isMissing[k] == 1) varAlignment->isMissing[numVariableSites] = 1;
        if (alignment->isAmbiguous[k] == 1) varAlignment->isAmbiguous[numVariableSites] = 1;
        variableSites[numVariableSites++] = k;
    }
    for (int s = 0; s < ntaxa && numVariableSites > 0; s++) memcpy(varAlignment[s].name, alignment[s].name, NAME_SIZE);
    if (numVariableSites == nsites) {
        // Every site is variable: the reduced rows are the rows themselves.
        for (int s = 0; s < ntaxa; s++) varAlignment[s].site = alignment[s].site;
    } else if (numVariableSites > 0 && (!PastTheLimits() || run.settings.printAllSites == 0)) {
        // Past the limits the pairs are decided on the whole rows: only the
        // haplotype file of -v reads the reduced rows then.
        GatherReducedRows(alignment, varAlignment, variableSites, numVariableSites);
    }

    free(variableSites);
    varAlignment->ntaxa = ntaxa;
    varAlignment->nsites = numVariableSites;
    return varAlignment;
}
