/*
 * Counts, for each pair of sequences, the sites where the two codes differ, sorts them into
 * nucleotide, gap and missing, and settles by the two settings which go into the distance and
 * which into the missing count.
 */
#include "plain_distances.h"

#include "input/input.h"

void ComputeDistancesPlain(const SequenceRecord* alignment, int ntaxa, int nsites, int gapsAsFifthState,
                           int countMissing, int** distance, int** missDistance) {
    for (int i = 0; i < ntaxa; i++) {
        for (int j = i + 1; j < ntaxa; j++) {
            int nucleotide = 0, gap = 0, missing = 0;
            for (int k = 0; k < nsites; k++) {
                char a = alignment[i].site[k];
                char b = alignment[j].site[k];
                if (a == b) continue;
                // Tested before the gap, so - against ? is missing whatever gapsAsFifthState says.
                if (a == '?' || b == '?')
                    missing++;
                else if (a == '-' || b == '-')
                    gap++;
                else
                    nucleotide++;
            }
            if (gapsAsFifthState != 0)
                nucleotide += gap;
            else
                missing += gap;
            // Runs after the gaps are placed, so gaps counted as missing are added here too.
            if (countMissing == 1) nucleotide += missing;
            missDistance[j][i] = missDistance[i][j] = missing;
            distance[j][i] = distance[i][j] = nucleotide;
        }
    }
}

int WithinLimitPlain(int distance, int connectionLimit) {
    return distance <= connectionLimit;
}

int OnlyMissingPlain(int distance, int missDistance, int countMissing) {
    return missDistance > 0 && ((countMissing == 0 && distance == 0) || (countMissing == 1 && distance == missDistance));
}
