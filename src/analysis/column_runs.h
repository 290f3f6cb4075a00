// Copying chosen columns out of rows, private to the analysis.
#ifndef TARVELLO_COLUMN_RUNS_H
#define TARVELLO_COLUMN_RUNS_H

// A run of neighbouring columns taken from a row: columns from .. from +
// length - 1 go to places to .. to + length - 1.
struct ColumnRun {
    int from, to, length;
};

// The runs of an increasing, non-empty list of columns (*numRuns of them,
// from AllocateCharVector).
ColumnRun* ColumnRuns(const int* columns, int count, int* numRuns);

// Copies the runs' columns of row into out, a run at a time, so that a list
// of mostly neighbouring columns is copied at memory speed and a sparse one
// costs a byte a column.
void GatherColumns(const char* row, const ColumnRun* runs, int numRuns, char* out);

#endif
