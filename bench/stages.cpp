// Times each stage of one run, built against the program's own core
// library (the same compiled code as the program). It makes the stage calls
// of the run driver in the same order, with a clock reading between them,
// and writes the report to /dev/null. The figures go to standard output as
// one line of "stage=milliseconds" pairs.
//
//   stages FILE [options as for the program]
//
// The haplotype file is written beside the input (FILE.haps), as the
// program does. If the driver's order changes, this file must follow it.
#include "analysis/analysis.h"
#include "input/input.h"
#include "output/output.h"
#include "run/run.h"

#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s FILE [options]\n", argv[0]);
        return 2;
    }
    FILE* report = fopen("/dev/null", "w");
    FILE* diagnostics = fopen("/dev/null", "w");
    if (!report || !diagnostics) return 1;

    Clock::time_point t0 = Clock::now();
    SetDefaultSettings();
    run.errorStream = diagnostics;
    run.reportStream = report;

    OpenInputFile(argc, argv);
    PrintBanner(run.reportStream);
    PrintReportHeader(run.reportStream);
    run.alignment = ReadAlignment(run.inputStream);
    run.ntaxa = run.alignment->ntaxa;
    run.nsites = run.alignment->nsites;
    ReadArguments(argc, argv);
    FormHaplotypeFileName();
    Clock::time_point tRead = Clock::now();

    PrintRunSettings(run.reportStream);
    run.varAlignment = GetVariableSites(run.alignment, run.settings.gapsAsFifthState, run.settings.countMissing);
    run.numVariableSites = run.varAlignment->nsites;
    Clock::time_point tVariable = Clock::now();

    ComputeDistances();
    Clock::time_point tDistances = Clock::now();

    FindHaplotypes();
    Clock::time_point tHaplotypes = Clock::now();

    PrintResults(run.reportStream);
    PrintSequenceList(run.reportStream);
    PrintHaplotypeNumbers(run.reportStream);
    PrintHaplotypeNames(run.reportStream);
    fprintf(run.reportStream, "\n\n\nWARNING INFORMATION");
    CheckParadoxes(run.reportStream);
    fflush(run.reportStream);
    Clock::time_point tReport = Clock::now();

    WriteOutputFiles();
    Clock::time_point tFile = Clock::now();

    printf("read=%.2f variable_sites=%.2f distances=%.2f haplotypes=%.2f report=%.2f haplotype_file=%.2f "
           "total=%.2f variable=%d haplotypes_found=%d\n",
           Milliseconds(t0, tRead), Milliseconds(tRead, tVariable), Milliseconds(tVariable, tDistances),
           Milliseconds(tDistances, tHaplotypes), Milliseconds(tHaplotypes, tReport), Milliseconds(tReport, tFile),
           Milliseconds(t0, tFile), run.numVariableSites, run.numHaplotypes);
    return 0;
}
