// The stage times of a run, for the bench: a build with the option
// TARVELLO_STAGE_TIMES notes the time at the end of each stage of RunMain
// and prints them all on standard error when the run ends, as one line of
// "stage=milliseconds" pairs. In any other build both calls are empty and
// nothing is printed.
#ifndef TARVELLO_STAGE_TIMES_H
#define TARVELLO_STAGE_TIMES_H

#ifdef TARVELLO_STAGE_TIMES
void EndStage(const char* stage);
void PrintStageTimes();
#else
inline void EndStage(const char*) {}
inline void PrintStageTimes() {}
#endif

#endif
