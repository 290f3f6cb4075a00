// Copying chosen columns out of rows, a run of neighbouring columns at a time.
#include "analysis/analysis.h"

#include <cstring>

std::vector<ColumnRun> ColumnRuns(const int* columns, int count) {
    std::vector<ColumnRun> runs;
    for (int q = 0; q < count; q++) {
        if (!runs.empty() && runs.back().from + runs.back().length == columns[q])
            runs.back().length++;
        else
            runs.push_back({columns[q], q, 1});
    }
    return runs;
}

void GatherColumns(const char* row, const std::vector<ColumnRun>& runs, char* out) {
    for (const ColumnRun& span : runs) {
        if (span.length == 1)
            out[span.to] = row[span.from];
        else
            memcpy(out + span.to, row + span.from, (size_t)span.length);
    }
}
