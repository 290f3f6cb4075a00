// Copying chosen columns out of rows, a run of neighbouring columns at a time.
#include "analysis/column_runs.h"
#include "base/run_state.h"

#include <cstring>

ColumnRun* ColumnRuns(const int* columns, int count, int* numRuns) {
    // At most one run per column.
    ColumnRun* runs = (ColumnRun*)AllocateCharVector((long long)count * (long long)sizeof(ColumnRun), "columnRuns");
    int found = 0;
    for (int q = 0; q < count; q++) {
        if (found > 0 && runs[found - 1].from + runs[found - 1].length == columns[q])
            runs[found - 1].length++;
        else
            runs[found++] = {columns[q], q, 1};
    }
    *numRuns = found;
    return runs;
}

void GatherColumns(const char* row, const ColumnRun* runs, int numRuns, char* out) {
    for (int r = 0; r < numRuns; r++) {
        const ColumnRun& span = runs[r];
        if (span.length == 1)
            out[span.to] = row[span.from];
        else
            memcpy(out + span.to, row + span.from, (size_t)span.length);
    }
}
