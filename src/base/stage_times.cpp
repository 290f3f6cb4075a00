// Stage times of a bench build (stage_times.h).
#ifdef TARVELLO_STAGE_TIMES
#include "base/stage_times.h"

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

const int MOST_STAGES = 16;
// Only the pointer is kept, so a stage name must stay valid until PrintStageTimes.
const char* stageNames[MOST_STAGES];
Clock::time_point stageEnds[MOST_STAGES];
int numStages = 0;
// Set during static initialization, so the first stage also counts the time before its work
// begins.
const Clock::time_point runStart = Clock::now();

double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

void EndStage(const char* stage) {
    // A seventeenth stage is dropped, and the total then stops at the sixteenth.
    if (numStages == MOST_STAGES) return;
    stageNames[numStages] = stage;
    stageEnds[numStages++] = Clock::now();
}

void PrintStageTimes() {
    Clock::time_point from = runStart;
    fprintf(stderr, "stage times:");
    for (int i = 0; i < numStages; i++) {
        fprintf(stderr, " %s=%.2f", stageNames[i], Milliseconds(from, stageEnds[i]));
        // Ends at 5 and 12 ms print as 5.00 and 7.00, total 12.00.
        from = stageEnds[i];
    }
    fprintf(stderr, " total=%.2f\n", numStages > 0 ? Milliseconds(runStart, stageEnds[numStages - 1]) : 0.0);
}
#endif
