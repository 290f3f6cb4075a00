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
// tarvello --help, -h or --version alone, naming no file: prints the
// command's help or its version on standard output and exits with status 0.
// Returns only when the run is an ordinary one.
void AnswerHelpRequest(int argc, char** argv);

#endif
