// Collapsing-paradox warnings: pairs of sequences that differ, but only by
// missing data.
#include "analysis/analysis.h"
#include "base/run_state.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// warnString starts at 5000 bytes and doubles whenever the next entry would
// not fit, so every listed pair is printed, however many there are.
void AppendEntry(char** warnString, size_t* capacity, size_t* length, const char* entry) {
    size_t entryLength = strlen(entry);
    if (*length + entryLength + 1 > *capacity) {
        size_t grown = *capacity * 2;
        char* larger = (char*)realloc(*warnString, grown);
        if (larger == nullptr) AllocationFailed("warnString", (long long)grown);
        *warnString = larger;
        *capacity = grown;
    }
    memcpy(*warnString + *length, entry, entryLength + 1);
    *length += entryLength;
}

}  // namespace

void CheckParadoxes(FILE* stream) {
    size_t capacity = 5000;
    size_t length = 0;
    char* warnString = AllocateCharVector((long long)capacity, "warnString");
    char* entry = AllocateCharVector(100, "warnString");

    run.hasWarnings = 0;
    std::vector<int> partners;
    const bool fromLists = PastTheLimits() != 0;
    for (int i = 0; i < run.ntaxa; i++) {
        if (fromLists) {
            // The pairs come from the lists of the pairs that are not 0.
            LaterPartners(i, PAIR_ONLY_MISSING, &partners);
            for (int j : partners) {
                snprintf(entry, 100, " [%d-%d]", i + 1, j + 1);
                AppendEntry(&warnString, &capacity, &length, entry);
                run.hasWarnings = 1;
            }
            continue;
        }
        for (int j = i + 1; j < run.ntaxa; j++) {
            if (DiffersOnlyByMissingData(i, j)) {
                snprintf(entry, 100, " [%d-%d]", i + 1, j + 1);
                AppendEntry(&warnString, &capacity, &length, entry);
                run.hasWarnings = 1;
            }
        }
    }

    if (run.hasWarnings == 1) {
        fprintf(stream, "\nThere may be collapsing paradoxes, because some sequence ");
        fprintf(stream, "pairs differ only by missing data: %s. See the readme file.\n\n", warnString);
    } else {
        fprintf(stream, "\nThere are no warnings");
    }
}
