// The run driver: one run from the settings' defaults to the processing time.
// Reading RunMain from top to bottom gives the whole run.
#include "analysis/analysis.h"
#include "input/input.h"
#include "output/output.h"
#include "run/run.h"
#include "base/stage_times.h"
#include "base/text_stream.h"

#include <chrono>
#include <cstring>
#include <sys/stat.h>

namespace {

TextStream inputText;

using Clock = std::chrono::steady_clock;
// The origin of the millisecond clock: the start of the process, so the
// readings stay small enough to be exact in single precision.
const Clock::time_point processStart = Clock::now();

long long ElapsedMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - processStart).count();
}


void EchoAlignment() {
    FILE* err = run.errorStream;
    fprintf(err, "\nData in input file:");
    fprintf(err, "\n");
    for (int t = 0; t < run.ntaxa; t++) {
        fprintf(err, "\n%-10s ", run.alignment[t].name);
        fwrite(run.alignment[t].site, 1, (size_t)run.nsites, err);
    }
}

void PrintProcessingTime(float seconds) {
    FILE* err = run.errorStream;
    fprintf(err, "\n\n___________________________________________________________________________");
    fprintf(err, "\nTotal processing time : %G seconds", (double)seconds);
    fprintf(err, "\nIf you need help type '-?' in the command line of the program\n");
}

}  // namespace

void SetDefaultSettings() {
    run.settings = RunSettings();
    run.hasWarnings = 0;
}


void OpenInputFile(int argc, char** argv) {
    if (argc < 2) {
        run.infile = AllocateCharVector(50, "infile");
        PrintError("no input file");
    }
    size_t length = strlen(argv[1]) + 1;
    run.infile = AllocateCharVector((long long)(length < 50 ? 50 : length), "infile");
    strcpy(run.infile, argv[1]);

    // Standard input is reopened on the file and read through our own text
    // layer. A directory opens but cannot be read, so it is refused here.
    struct stat status;
    if (freopen(run.infile, "r", stdin) == nullptr || fstat(fileno(stdin), &status) != 0 ||
        S_ISDIR(status.st_mode))
        PrintError("cannot open input file");
    run.inputStatus = status;
    if (TextAttach(&inputText, fileno(stdin)) != 0) AllocationFailed("inputBuffer", (long long)TEXT_BLOCK_SIZE);
    run.inputStream = &inputText;
}

int RunMain(int argc, char** argv) {
    IgnoreWriteSignals();
    SetDefaultSettings();
    run.errorStream = stderr;
    run.reportStream = stdout;

    AnswerHelpRequest(argc, argv);
    OpenInputFile(argc, argv);
    LiftLimitsIfAsked(argc, argv, &run.settings);

    PrintBanner(run.reportStream);
    PrintReportHeader(run.reportStream);
    fflush(run.reportStream);

    // Past the limits the input may be gigabytes: with threads, the first
    // touches of its pages are shared while it is read.
    if (run.settings.noLimits && run.settings.threads > 1) StartTouchingInput(run.settings.threads - 1);
    run.libraryLabel = "alignment";
    run.alignment = ReadAlignment(run.inputStream);
    run.libraryLabel = nullptr;
    StopTouchingInput();
    EndIfInputTruncated();
    run.ntaxa = run.alignment->ntaxa;
    run.nsites = run.alignment->nsites;

    ReadArguments(argc, argv);
    FormHaplotypeFileName();
    ReadGroups();
    if (run.settings.layoutPath != nullptr) ReadLayoutFile(run.settings.layoutPath);
    EndStage("read");

    run.clockStart = (float)ElapsedMilliseconds();
    if (run.settings.printAlignment == 1) EchoAlignment();

    PrintRunSettings(run.reportStream);

    run.varAlignment = GetVariableSites(run.alignment, run.settings.gapsAsFifthState, run.settings.countMissing);
    run.numVariableSites = run.varAlignment->nsites;
    EndStage("variable_sites");
    ComputeDistances();
    EndStage("distances");
    FindHaplotypes();
    CountEachSequenceOnce();
    RefuseOutputsTooLarge();
    // A layout file is checked against the network before the results: every
    // vertex it names must be one of the network's.
    RunOutputs outputs = {};
    if (run.settings.layoutPath != nullptr) {
        BuildRunNetwork(&outputs.network);
        outputs.networkBuilt = 1;
        CheckLayoutPins(outputs.network);
    }
    if (run.settings.writeStatistics) {
        ComputeStatistics();
        EndStage("statistics");
    }
    EndIfInputTruncated();
    EndStage("haplotypes");
    WriteHaplotypeFileAhead();

    PrintResults(run.reportStream);
    PrintSequenceList(run.reportStream);
    PrintHaplotypeNumbers(run.reportStream);
    PrintHaplotypeNames(run.reportStream);
    fprintf(run.reportStream, "\n\n\nWARNING INFORMATION");
    CheckParadoxes(run.reportStream);
    // The report is complete: a full disk or a closed standard output is a
    // failure, not a success.
    if (fflush(run.reportStream) != 0 || ferror(run.reportStream)) PrintError("cannot write the report");
    EndStage("report");

    run.libraryLabel = "haplotypeFile";
    WriteOutputFiles(&outputs);
    // The rows in place were read from the input while they were written.
    EndIfInputTruncated();
    CommitOutputFiles(outputs.files, outputs.count);
    run.libraryLabel = nullptr;
    EndStage("haplotype_file");

    long long end = ElapsedMilliseconds();
    float seconds = (float)(((float)end - run.clockStart) / 1000.0);
    PrintProcessingTime(seconds);
    PrintStageTimes();
    return 0;
}
