// The command line: the echo, the options and the command's own help.
#include "run/run.h"
#include "base/text_stream.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

int ParseLimitValue(const char* text) {
    // As strtoll reads base 10, clamped to the 32-bit range: leading white
    // space, a sign, digits; no digits give 0.
    int value = 0;
    int cursor = 0;
    StringScanInt(text, &cursor, &value);
    return value;
}

namespace {

// The options that give one setting a value and print a fixed notice (-g
// and -p print none). -n and -f each clear the other's flag as well: of the
// two, the later decides the format.
struct FlagOption {
    char letter;
    int RunSettings::*setting;
    int value;
    int RunSettings::*cleared;  // null for none
    const char* notice;         // null for none
};

const FlagOption FLAG_OPTIONS[] = {
    {'g', &RunSettings::gapsAsFifthState, 0, nullptr, nullptr},
    {'m', &RunSettings::countMissing, 0, nullptr, "\nDo not count missing data as differences\n"},
    {'n', &RunSettings::exportNexus, 1, &RunSettings::exportFasta, "\nHaplotypes will be exported in NEXUS format\n"},
    {'f', &RunSettings::exportFasta, 1, &RunSettings::exportNexus, "\nHaplotypes will be exported in FASTA format\n"},
    {'t', &RunSettings::writeTable, 1, nullptr, "\nA table of the haplotypes will be written\n"},
    {'w', &RunSettings::drawNetwork, 1, nullptr, "\nThe haplotype network will be drawn\n"},
    {'p', &RunSettings::printAlignment, 1, nullptr, nullptr},
    {'v', &RunSettings::printAllSites, 0, nullptr, "\nThe haplotypes will not include invariable sites\n"},
};

// Applies the flag option of letter; returns 0 when no flag option has it.
int ApplyFlagOption(char letter, RunSettings* settings, FILE* err) {
    for (const FlagOption& option : FLAG_OPTIONS) {
        if (option.letter != letter) continue;
        settings->*option.setting = option.value;
        if (option.cleared != nullptr) settings->*option.cleared = 0;
        if (option.notice != nullptr) fputs(option.notice, err);
        return 1;
    }
    return 0;
}

}  // namespace

void ReadArguments(int argc, char** argv) {
    FILE* err = run.errorStream;
    fprintf(err, "\nCommand line =");
    for (int i = 0; i < argc; i++) fprintf(err, " %s", argv[i]);

    RunSettings* settings = &run.settings;
    for (int i = 2; i < argc; i++) {
        // The first character is skipped whatever it is; the second selects
        // the option. An empty argument has no second character: it is read
        // as the terminator, which no option uses.
        const char* argument = argv[i];
        char letter = argument[0] == '\0' ? '\0' : argument[1];
        switch (letter) {
            case '?':
                PrintUsage(err);
                break;
            case 'l':
                settings->connectionLimit = ParseLimitValue(argument + 2);
                fprintf(err, "\nSequences differing at %d sites or less will be collapsed\n",
                        settings->connectionLimit);
                break;
            case 'o':
                // The path is the rest of the argument, as -l reads its number.
                if (argument[2] == '\0') {
                    fprintf(err, "Missing path after -o on the command line\n");
                    exit(1);
                }
                settings->outputPath = argument + 2;
                fprintf(err, "\nThe haplotype file will be written to %s\n", settings->outputPath);
                break;
            default:
                if (ApplyFlagOption(letter, settings, err)) break;
                if (letter == '-' && ApplyLongOption(argument, settings, err)) break;
                fprintf(err, "Unknown argument on the command line '%c'\n", letter);
                exit(1);
        }
    }
}

namespace {

// The command's own help, for tarvello --help: every option and the formats
// read. The help text of -? and of the error block stays as it always was.
void PrintCommandHelp(FILE* stream) {
    fprintf(stream,
            "Usage: %s infile [options]\n"
            "\n"
            "Collapses the aligned DNA sequences of infile into haplotypes. The report\n"
            "goes to standard output, one representative sequence per haplotype to\n"
            "infile.haps, diagnostics to standard error.\n"
            "\n"
            "Options, one per argument, after the input file:\n"
            "  -g        treat gaps as missing data (default: gaps are a fifth state)\n"
            "  -m        do not count missing data as differences\n"
            "  -l#       connection limit: sequences that differ at # sites or fewer\n"
            "            collapse (default 0; a negative limit collapses nothing)\n"
            "  -v        write only the variable sites to the haplotype file\n"
            "  -n        write the haplotype file in NEXUS format (default: PHYLIP)\n"
            "  -f        write the haplotype file in FASTA format, with whole names\n"
            "  -t        also write a table of the haplotypes and their sequences\n"
            "            (tab-separated) to the haplotype file's name + .tsv\n"
            "  -w        also draw the network of the haplotypes (minimum spanning\n"
            "            network, SVG) to the haplotype file's name + .svg\n"
            "  -o<path>  write the haplotype file to path instead of infile.haps\n"
            "  -p        print the alignment as read on standard error\n"
            "  -?        print the short help text on standard error and go on\n"
            "\n"
            "Input formats, recognised from the file: PHYLIP (sequential, interleaved,\n"
            "strict 10-character names, rows over several lines, PAML style), NEXUS\n"
            "(also interleaved, quoted names, state sets), aligned FASTA and Clustal.\n"
            "\n"
            "  %s --version   prints the version; man tarvello has the details.\n",
            "tarvello", "tarvello");
}

}  // namespace

void AnswerHelpRequest(int argc, char** argv) {
    if (argc != 2) return;
    const char* word = argv[1];
    int wantsHelp = strcmp(word, "--help") == 0 || strcmp(word, "-h") == 0;
    int wantsVersion = strcmp(word, "--version") == 0;
    if (!wantsHelp && !wantsVersion) return;
    // A file of that name is read as any other input.
    struct stat status;
    if (stat(word, &status) == 0) return;
    if (wantsVersion)
        printf("%s %s\n", PROGRAM_NAME, PROGRAM_VERSION);
    else
        PrintCommandHelp(stdout);
    exit(fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1);
}
