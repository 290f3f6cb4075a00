// The distances counted site by site, the reference the packed kernel and
// its decisions are checked against.
#ifndef TARVELLO_PLAIN_DISTANCES_H
#define TARVELLO_PLAIN_DISTANCES_H

struct SequenceRecord;

// Fills distance and missDistance (ntaxa x ntaxa, symmetric; the diagonal
// is left alone) under the two settings.
void ComputeDistancesPlain(const SequenceRecord* alignment, int ntaxa, int nsites, int gapsAsFifthState,
                           int countMissing, int** distance, int** missDistance);

// The two decisions of a pair from its distance and missDistance.
int WithinLimitPlain(int distance, int connectionLimit);
int OnlyMissingPlain(int distance, int missDistance, int countMissing);

#endif
