// The top floor: the entry point, the driver and the command line. Nothing
// below includes this header.
#ifndef TARVELLO_RUN_RUN_H
#define TARVELLO_RUN_RUN_H

#include "base/run_state.h"

// driver.cpp
int RunMain(int argc, char** argv);
void OpenInputFile(int argc, char** argv);
// The settings a run starts with, before ReadArguments; no warnings yet.
void SetDefaultSettings();

// options.cpp
void ReadArguments(int argc, char** argv);
int ParseLimitValue(const char* text);

// long_options.cpp: applies argument when it is one of the long options
// ("--name" or "--name=value"), printing its notice, and returns 1; returns
// 0, with nothing done, for any other argument. A value that is missing or
// does not parse ends the run with exit status 1, without the error block:
// "Missing value after --NAME on the command line" or "Bad value after
// --NAME on the command line: 'VALUE'".
int ApplyLongOption(const char* argument, RunSettings* settings, FILE* err);
// The limits are checked while reading, before ReadArguments: --no-limits
// alone is looked for among the options first, and lifts them (its notice
// is printed by ReadArguments in its turn); so is a good --threads=N, whose
// threads the reading of a large file then shares its work among.
void LiftLimitsIfAsked(int argc, char** argv, RunSettings* settings);
// tarvello --help, -h or --version alone, naming no file: prints the
// command's help or its version on standard output and exits with status 0.
// Returns only when the run is an ordinary one.
void AnswerHelpRequest(int argc, char** argv);

#endif
