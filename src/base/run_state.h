// The ground floor's contract: the settings, the run state every stage
// reads, fatal errors and checked allocation.
//
// One process makes one run. The run state (run_state.cpp) is filled by
// the stages, which the driver (run/driver.cpp) calls in a fixed order; a
// stage writes only the members listed for it below. Failures never return: the stage that meets one calls
// PrintError, which prints the fatal-error block and exits with status 1.
#ifndef TARVELLO_BASE_RUN_STATE_H
#define TARVELLO_BASE_RUN_STATE_H

#include <cstdio>
#include <sys/stat.h>

// The program's name and version, as the banner, the help text and
// --version give them. The version is the one of CMake's project(), the
// manual page and the package; the install.version test checks that they
// agree.
#define PROGRAM_NAME "Tarvello"
#define PROGRAM_VERSION "1.2"

const int MAX_TAXA = 1000;
const int MAX_SITES = 50000;

struct SequenceRecord;
struct TextStream;
struct DiversityFigures;

// The methods of the network (--network=).
const int NETWORK_MINIMUM_SPANNING = 0, NETWORK_MEDIAN_JOINING = 1, NETWORK_PARSIMONY = 2;

const int GROUPS_NONE = 0;
const int GROUPS_FROM_FILE = 1;    // --groups=FILE
const int GROUPS_FROM_NAMES = 2;   // --groups-from-name=C[,K]
const int GROUPS_FROM_TRAITS = 3;  // --groups-from-traits

// The settings of a run, each with its default (SetDefaultSettings sets
// them all); only ReadArguments changes them. Flags hold 0 or 1.
struct RunSettings {
    int gapsAsFifthState = 1;                      // -g sets 0 (gaps count as missing data)
    int countMissing = 1;                          // -m sets 0
    int printAllSites = 1;                         // -v sets 0
    int printAlignment = 0;                        // -p sets 1
    int exportNexus = 0;                           // -n sets 1 (and exportFasta 0)
    int connectionLimit = 0;                       // -l# sets any 32-bit value
    int exportFasta = 0;                           // -f sets 1 (and exportNexus 0): of -f and -n the later decides
    int writeTable = 0;                            // -t sets 1
    const char* outputPath = nullptr;              // -o<path>: the haplotype file's path instead of the input path + ".haps"
    int drawNetwork = 0;                           // -w sets 1, and so does --network=
    int networkMethod = NETWORK_MINIMUM_SPANNING;  // --network=msn|mjn|tcs
    int epsilon = 0;                               // --epsilon=N: the median-joining network's tolerance
    int parsimonyLimit = -1;                       // -1: from the sites used; --tcs-limit=K
    int writeGraphml = 0;                          // --graphml sets 1

    // The groups of the sequences, from one source (GROUPS_*); every group
    // option given counts in groupSourcesGiven, and more than one ends the
    // run when the groups are read.
    int groupSource = GROUPS_NONE;     // the last group option given
    int groupSourcesGiven = 0;
    const char* groupsPath = nullptr;  // --groups=FILE
    char groupNameSeparator = '\0';    // --groups-from-name=C[,K]: C
    int groupNameField = 1;            // --groups-from-name: K, counted from 1
    int writeArlequin = 0;             // --arlequin sets 1
    int writeStatistics = 0;           // --stats and --stats=pairwise set 1
    int pairwiseDeletion = 0;          // --stats=pairwise sets 1
    int writePage = 0;                 // --html sets 1 (and drawNetwork 1)
    const char* layoutPath = nullptr;  // --layout=FILE (and drawNetwork 1)

    int noLimits = 0;  // --no-limits sets 1: MAX_TAXA and MAX_SITES are not checked (LiftLimitsIfAsked
                       // sets it before the reading, as the limits are checked while reading)
    int threads = 1;   // --threads=N: the threads that decide the pairs of an alignment past the limits
};

// A vertex that a layout file places: haplotype N (kind 'h') or the
// unsampled vertex mN or iN (kind 'm' or 'i'), at (x, y) on the picture's
// page, in tenths of a pixel.
struct LayoutPin {
    char kind;
    int number;        // 0 for a name that is no number of its kind
    const char* name;  // as the file writes it, for the messages
    long long x, y;
};

struct RunState {
    RunSettings settings;  // SetDefaultSettings, ReadArguments

    FILE* errorStream;          // driver: standard error
    FILE* reportStream;         // driver: standard output
    TextStream* inputStream;    // OpenInputFile; closed by ReadAlignment
    struct stat inputStatus;    // OpenInputFile: the input file as opened, for the output files' checks
    // ReadGroups: the group file as read, when it is a regular file, so that
    // no output of the run replaces it.
    struct stat groupsFileStatus;
    int groupsFileRead;  // 1 once groupsFileStatus is set
    // ReadLayoutFile, with --layout: the vertices the file places, in the
    // file's order, and the file as read, for the same reason as the group
    // file's.
    LayoutPin* layoutPins;
    int numLayoutPins;
    struct stat layoutFileStatus;
    int layoutFileRead;

    char* infile;  // OpenInputFile: the input path as given
    // FormHaplotypeFileName: the haplotype file's name; with -t the
    // membership table's (the haplotype file's + ".tsv") and with -w the
    // network picture's (the haplotype file's + ".svg"); with groups the
    // groups table's (the haplotype file's + ".groups.tsv"), with
    // --arlequin the Arlequin project's (the haplotype file's + ".arp") and
    // with --stats the statistics table's (the haplotype file's +
    // ".stats.tsv") and with --graphml the network GraphML's (the haplotype
    // file's + ".graphml"), else null.
    char* haplotypeFile;
    char* tableFile;
    char* networkFile;
    char* groupsFile;
    char* arlequinFile;
    char* statisticsFile;
    char* graphmlFile;
    char* pageFile;  // with --html: the haplotype file's + ".html", else null

    SequenceRecord* alignment;  // ReadAlignment
    int ntaxa;                  // driver, from the alignment
    int nsites;                 // driver, from the alignment

    SequenceRecord* varAlignment;  // driver, from GetVariableSites: the rows at the variable sites, which
                                   // ComputeDistances compares
    int numVariableSites;          // driver, from GetVariableSites
    int* isVariableSite;   // GetVariableSites: nsites flags

    // ComputeDistances: equal rows share a class, numbered from 0 in the
    // order of first appearance; a byte of decisions for every pair of
    // classes (analysis/analysis.h). Read through IsHaplotypeMember
    // and DiffersOnlyByMissingData.
    int* rowClass;                 // ntaxa entries
    int numRowClasses;
    unsigned char* pairDecisions;  // numRowClasses x numRowClasses; null past the limits, where the
                                   // decisions are the sparse lists below

    // ComputeDistances past the limits (analysis/analysis.h), where the row
    // classes are those of equal whole rows: for each class the other
    // classes whose pair decision is not 0, ascending, and the sequences of
    // each class, ascending.
    long long* neighbourStart;         // numRowClasses + 1 entries
    int* neighbourClass;               // neighbourStart[numRowClasses] entries
    unsigned char* neighbourDecision;  // the decision of each of them
    int* classMemberStart;             // numRowClasses + 1 entries
    int* classMembers;                 // ntaxa entries

    int* uniqueSeq;     // FindHaplotypes: 1 = represents a haplotype
    int* hapFreq;       // FindHaplotypes: MAX_TAXA slots (ntaxa past the limits), the first numHaplotypes used
    int numHaplotypes;  // FindHaplotypes

    // FindHaplotypes: the member lists, made once where the haplotypes are
    // found; the report, the membership table, the haplotype file and the
    // network read them and never apply the membership rule again.
    // Haplotype h (0 .. numHaplotypes - 1, numbered h + 1 in the report)
    // has the hapFreq[h] members
    //     haplotypeMembers[memberStart[h]] .. haplotypeMembers[memberStart[h + 1] - 1],
    // sequence numbers counted from 0, ascending: its representative first,
    // then every later sequence within the connection limit of it. A
    // sequence within the limit of several representatives stands in the
    // list of each of them; the first list that holds it is the one of the
    // haplotype that took it (uniqueSeq 0). Representatives stand in no
    // other list.
    int* memberStart;       // numHaplotypes + 1 entries; memberStart[numHaplotypes] is the total
    int* haplotypeMembers;  // memberStart[numHaplotypes] entries

    // CountEachSequenceOnce: the haplotype (numbered from 0) in which each
    // sequence is counted, the first whose member list holds it; ntaxa
    // entries.
    int* countedHaplotype;

    // ComputeStatistics, with --stats only: the figures of all sequences,
    // then of each group in group order (analysis/statistics.h).
    DiversityFigures* statistics;
    int numStatisticsRows;

    // ReadGroups, with groups only (settings.groupSource): the group of
    // each sequence (ntaxa entries, numbered from 0) and the groups' names
    // in their order; sequenceGroup stays null without groups.
    int* sequenceGroup;
    char** groupNames;
    int numGroups;

    int hasWarnings;  // driver (0), CheckParadoxes

    float clockStart;  // driver: milliseconds since the process began

    // driver (and WriteHaplotypeNetwork while it works): what the run is
    // building, the label of the allocation message when a request of the
    // standard library fails; null: "runState".
    const char* libraryLabel;
};

extern RunState run;

// Room for every message formatted with values (at most 80 characters).
extern char messageBuffer[104];

// help_text.cpp: the banner and the short help text that every report and
// error block carries.
void PrintBanner(FILE* stream);
void PrintUsage(FILE* stream);

// errors.cpp
[[noreturn]] void PrintError(const char* message);
// Ends the run with "Could not allocate LABEL (BYTES bytes)".
[[noreturn]] void AllocationFailed(const char* label, long long bytes);
// library_allocation.cpp: while quietly is 1, a request of the standard
// library that cannot be met throws std::bad_alloc instead of ending the
// run, for work that the run can do without (a file written ahead).
void AllocateQuietly(int quietly);
long long MemoryAvailable(long long step);
int CanAllocate(long long size);
char* AllocateCharVector(long long count, const char* label);
int* AllocateIntVector(long long count, const char* label);
int** AllocateIntMatrix(int rows, int cols, const char* label);

#endif
