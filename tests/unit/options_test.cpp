// The command line: the -l value, the option table, its notices and the
// unknown-letter exit.
#include "run/run.h"
#include "unit_fixtures.h"

#include <climits>

namespace {

// Leading blanks and one sign are skipped, then digits are read up to the first other character,
// and no digits give 0. So "- 4" is 0 because a blank follows the sign, and "0x10" is 0 because
// reading stops at x.
TEST(ParseLimitValue, ReadsLikeBaseTenConversionWithClamping) {
    struct LimitCase {
        const char* text;
        int value;
    };
    // The values around the int range are tested from both sides: -2147483648 fits exactly and
    // -2147483649 is clamped to it. 99999999999 still fits 64 bits but not an int, and the longest
    // number fits neither, so the clamp has to hold at both widths.
    const std::vector<LimitCase> cases = {
        {"", 0},
        {"12abc", 12},
        {"-2", -2},
        {"+5", 5},
        {" 7", 7},
        {"\t\n-3x", -3},
        {"abc", 0},
        {"- 4", 0},
        {"0x10", 0},
        {"2147483647", INT_MAX},
        {"2147483648", INT_MAX},
        {"99999999999", INT_MAX},
        {"99999999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},
        {"-2147483649", INT_MIN},
        {"-99999999999", INT_MIN},
    };
    for (const LimitCase& c : cases) EXPECT_EQ(ParseLimitValue(c.text), c.value) << "text \"" << c.text << "\"";
}

// The echo ends without a line break because each notice brings its own in front. A refusal
// message has none, so it follows on the same line as the echo when no notice stands between them.
std::string Echo(const std::vector<std::string>& arguments) {
    std::string text = "\nCommand line =";
    for (const std::string& argument : arguments) text += " " + argument;
    return text;
}

// Each notice starts and ends with a line break, so two in a row leave an empty line between them.
// The tests compare the full text, which makes these breaks part of what is checked.
const std::string NOTICE_MISSING = "\nDo not count missing data as differences\n";
const std::string NOTICE_NEXUS = "\nHaplotypes will be exported in NEXUS format\n";
const std::string NOTICE_VARIABLE = "\nThe haplotypes will not include invariable sites\n";

// The value is the one kept after conversion and not the text typed, so -l12abc announces 12 and
// -l99999999999 announces the largest int.
std::string LimitNotice(int value) {
    return "\nSequences differing at " + std::to_string(value) + " sites or less will be collapsed\n";
}

// The settings a case expects, in the order of RunSettings.
struct ExpectedSettings {
    // The cases fill these fields by position, so a new one belongs at the end. With no option
    // given the first three are 1 and the last three 0: -g, -m and -v switch something off, while
    // -p and -n switch something on.
    int gapsAsFifthState, countMissing, printAllSites, printAlignment, exportNexus, connectionLimit;
    // From here on the fields have defaults, so a case that does not concern them can stop after
    // six values.
    int exportFasta = 0;
    int writeTable = 0;
    const char* outputPath = nullptr;
    int drawNetwork = 0;
};

struct OptionCase {
    const char* label;
    // The program name and the input path are part of this list, because one case puts an option
    // where the path belongs.
    std::vector<std::string> arguments;
    ExpectedSettings settings;
    std::string notices;  // what follows the command-line echo
};

const std::string NOTICE_FASTA = "\nHaplotypes will be exported in FASTA format\n";
const std::string NOTICE_TABLE = "\nA table of the haplotypes will be written\n";
const std::string NOTICE_NETWORK = "\nThe haplotype network will be drawn\n";

// The path is repeated exactly as given, blanks included.
std::string PathNotice(const std::string& path) { return "\nThe haplotype file will be written to " + path + "\n"; }

// The first character of an option is skipped whatever it is, the second selects the option, and
// for most letters the rest is ignored. That is why /g, +g and -gap all act as -g.
TEST(ReadArguments, AppliesTheOptionsInOrder) {
    // The expected help is taken from PrintUsage itself, so a change in its wording does not break
    // this test.
    const std::string helpText = CaptureOutput([](FILE* stream) { PrintUsage(stream); });
    // In the case where an option stands before the path, -m is taken as the path and un.phy as an
    // option whose letter is n, hence NEXUS export. Of -n and -f the later one wins and clears the
    // other, yet both notices are printed.
    const std::vector<OptionCase> cases = {
        {"no options", CommandLine({}), {1, 1, 1, 0, 0, 0}, ""},
        {"-g", CommandLine({"-g"}), {0, 1, 1, 0, 0, 0}, ""},
        {"the rest of the argument is ignored", CommandLine({"-gap"}), {0, 1, 1, 0, 0, 0}, ""},
        {"any first character", CommandLine({"/g", "+m"}), {0, 0, 1, 0, 0, 0}, NOTICE_MISSING},
        {"a plus sign before the letter", CommandLine({"+g"}), {0, 1, 1, 0, 0, 0}, ""},
        {"-m", CommandLine({"-m"}), {1, 0, 1, 0, 0, 0}, NOTICE_MISSING},
        {"-p", CommandLine({"-p"}), {1, 1, 1, 1, 0, 0}, ""},
        {"-v", CommandLine({"-v"}), {1, 1, 0, 0, 0, 0}, NOTICE_VARIABLE},
        {"-n twice", CommandLine({"-n", "-n"}), {1, 1, 1, 0, 1, 0}, NOTICE_NEXUS + NOTICE_NEXUS},
        {"-l alone", CommandLine({"-l"}), {1, 1, 1, 0, 0, 0}, LimitNotice(0)},
        {"-l12abc", CommandLine({"-l12abc"}), {1, 1, 1, 0, 0, 12}, LimitNotice(12)},
        {"-l-2", CommandLine({"-l-2"}), {1, 1, 1, 0, 0, -2}, LimitNotice(-2)},
        {"-l beyond the range", CommandLine({"-l99999999999"}), {1, 1, 1, 0, 0, INT_MAX}, LimitNotice(INT_MAX)},
        {"the last -l stays", CommandLine({"-l5", "-l7"}), {1, 1, 1, 0, 0, 7}, LimitNotice(5) + LimitNotice(7)},
        {"-? and the run goes on", CommandLine({"-?", "-m"}), {1, 0, 1, 0, 0, 0}, helpText + NOTICE_MISSING},
        {"every option", CommandLine({"-g", "-m", "-v", "-n", "-p", "-l3"}), {0, 0, 0, 1, 1, 3},
         NOTICE_MISSING + NOTICE_VARIABLE + NOTICE_NEXUS + LimitNotice(3)},
        {"an option before the path is the path", {"tarvello", "-m", "un.phy"}, {1, 1, 1, 0, 1, 0}, NOTICE_NEXUS},
        {"-f", CommandLine({"-f"}), {1, 1, 1, 0, 0, 0, 1}, NOTICE_FASTA},
        {"-n then -f: FASTA", CommandLine({"-n", "-f"}), {1, 1, 1, 0, 0, 0, 1}, NOTICE_NEXUS + NOTICE_FASTA},
        {"-f then -n: NEXUS", CommandLine({"-fasta", "-n"}), {1, 1, 1, 0, 1, 0, 0}, NOTICE_FASTA + NOTICE_NEXUS},
        {"-t", CommandLine({"-t", "-v"}), {1, 1, 0, 0, 0, 0, 0, 1}, NOTICE_TABLE + NOTICE_VARIABLE},
        {"-o takes the rest of the argument", CommandLine({"-oresults/run1.haps"}), {1, 1, 1, 0, 0, 0, 0, 0, "results/run1.haps"},
         PathNotice("results/run1.haps")},
        {"the last -o stays", CommandLine({"-oa", "+ob b"}), {1, 1, 1, 0, 0, 0, 0, 0, "b b"},
         PathNotice("a") + PathNotice("b b")},
        {"-w", CommandLine({"-w"}), {1, 1, 1, 0, 0, 0, 0, 0, nullptr, 1}, NOTICE_NETWORK},
        {"-w in order, again and with the rest ignored", CommandLine({"-m", "-wide", "-t", "/w"}),
         {1, 0, 1, 0, 0, 0, 0, 1, nullptr, 1}, NOTICE_MISSING + NOTICE_NETWORK + NOTICE_TABLE + NOTICE_NETWORK},
    };
    for (const OptionCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Settings live in the global run, so without this reset the options of one case would
        // carry over into the next.
        ResetRun();
        std::string written = CaptureOutput([&c](FILE* stream) {
            // The echo and the notices are written to run.errorStream, which must point at the
            // captured stream before the arguments are read.
            run.errorStream = stream;
            CallReadArguments(c.arguments);
        });
        // The whole output is compared, so a missing, repeated or reordered notice fails even when
        // the settings come out right.
        EXPECT_EQ(written, Echo(c.arguments) + c.notices);
        EXPECT_EQ(run.settings.gapsAsFifthState, c.settings.gapsAsFifthState);
        EXPECT_EQ(run.settings.countMissing, c.settings.countMissing);
        EXPECT_EQ(run.settings.printAllSites, c.settings.printAllSites);
        EXPECT_EQ(run.settings.printAlignment, c.settings.printAlignment);
        EXPECT_EQ(run.settings.exportNexus, c.settings.exportNexus);
        EXPECT_EQ(run.settings.connectionLimit, c.settings.connectionLimit);
        EXPECT_EQ(run.settings.exportFasta, c.settings.exportFasta);
        EXPECT_EQ(run.settings.writeTable, c.settings.writeTable);
        // EXPECT_STREQ accepts two null pointers as equal, which is what the cases without -o rely
        // on.
        EXPECT_STREQ(run.settings.outputPath, c.settings.outputPath);
        EXPECT_EQ(run.settings.drawNetwork, c.settings.drawNetwork);
    }
}

// The letter is kept as a single char because some cases expect a NUL byte, which would end a C
// string early.
struct UnknownCase {
    const char* label;
    std::vector<std::string> options;
    std::string notices;  // printed before the message
    char letter;
};

// The reported letter is the second character of the argument, so --g reports the hyphen and a
// one-character argument reports NUL. In the case -l 5 the option first takes the value 0 and
// prints its notice, and then 5 is read as an argument of its own and refused.
TEST(ReadArgumentsDeathTest, AnUnknownLetterEndsTheRun) {
    const std::vector<UnknownCase> cases = {
        {"upper case", {"-G"}, "", 'G'},
        {"a doubled hyphen", {"--g"}, "", '-'},
        {"-l and its value apart", {"-l", "5"}, LimitNotice(0), '\0'},
        {"a one-character argument", {"x"}, "", '\0'},
        {"an empty argument", {""}, "", '\0'},
        {"the options after it are not read", {"-m", "-x", "-n"}, NOTICE_MISSING, 'x'},
        {"-h is no option", {"-h"}, "", 'h'},
    };
    for (const UnknownCase& c : cases) {
        SCOPED_TRACE(c.label);
        ResetRun();
        const std::vector<std::string> arguments = CommandLine(c.options);
        // Built with an explicit length: the letter may be a NUL byte.
        std::string expected = Echo(arguments) + c.notices + "Unknown argument on the command line '";
        expected += c.letter;
        expected += "'\n";
        // The Matcher asks for the whole stderr text to be equal. A bare string would be taken as
        // a regular expression searched for anywhere in the output, so extra text would go
        // unnoticed.
        EXPECT_EXIT(CallReadArguments(arguments), ::testing::ExitedWithCode(1),
                    ::testing::Matcher<const std::string&>(expected));
    }
}

// Options act one by one. The notice of -t is already out when -o is found to have no path, and -n
// behind it leaves no trace. The next argument is not taken as the path.
TEST(ReadArgumentsDeathTest, AnEmptyOutputPathEndsTheRun) {
    ResetRun();
    const std::vector<std::string> arguments = CommandLine({"-t", "-o", "-n"});
    EXPECT_EXIT(CallReadArguments(arguments), ::testing::ExitedWithCode(1),
                ::testing::Matcher<const std::string&>(Echo(arguments) + NOTICE_TABLE +
                                                       "Missing path after -o on the command line\n"));
}

// The long options: notices in command-line order among the one-letter
// ones, and their settings.
struct LongOptionCase {
    const char* label;
    std::vector<std::string> options;
    // The source that was given last. How many were given is counted apart from it, so a later
    // step can tell that there was more than one.
    int groupSource;
    int groupSourcesGiven;
    const char* groupsPath;
    // This is compared only when the groups come from the names. In the other cases the NUL merely
    // fills the place.
    char separator;
    // The field counts from 1 and is 1 when no number is given, in the cases without a name field
    // as well.
    int field;
    int writeArlequin;
    std::string notices;
};

const std::string NOTICE_TRAITS = "\nGroups will be read from the TRAITS block\n";
const std::string NOTICE_ARLEQUIN = "\nAn Arlequin project will be written\n";

// The separator stands between quotes, so a comma or an underscore remains visible in the
// sentence.
std::string FieldNotice(int field, char separator) {
    return "\nGroups will be field " + std::to_string(field) + " of the names split at '" + separator + "'\n";
}

// Long and one-letter options share one pass over the command line, and their notices come out in
// the order of the arguments.
TEST(ReadArguments, TakesTheLongOptions) {
    // The value starts after the first = and keeps any later one, so --groups=a=b c gives the path
    // "a=b c". For names the first character is the separator and the comma behind it introduces
    // the number, which is why ,,3 means field 3 split at commas. Two sources are accepted at this
    // stage: the last is kept and the count is 2.
    const std::vector<LongOptionCase> cases = {
        {"a group file", {"--groups=pops.tsv"}, GROUPS_FROM_FILE, 1, "pops.tsv", '\0', 1, 0,
         "\nGroups will be read from pops.tsv\n"},
        {"the value is the rest, = included", {"--groups=a=b c"}, GROUPS_FROM_FILE, 1, "a=b c", '\0', 1, 0,
         "\nGroups will be read from a=b c\n"},
        {"a name field, K left out", {"--groups-from-name=_"}, GROUPS_FROM_NAMES, 1, nullptr, '_', 1, 0,
         FieldNotice(1, '_')},
        {"a name field K", {"-m", "--groups-from-name=_,2"}, GROUPS_FROM_NAMES, 1, nullptr, '_', 2, 0,
         NOTICE_MISSING + FieldNotice(2, '_')},
        {"a comma as the separator", {"--groups-from-name=,,3"}, GROUPS_FROM_NAMES, 1, nullptr, ',', 3, 0,
         FieldNotice(3, ',')},
        {"the TRAITS block", {"--groups-from-traits", "-n"}, GROUPS_FROM_TRAITS, 1, nullptr, '\0', 1, 0,
         NOTICE_TRAITS + NOTICE_NEXUS},
        {"two sources are both counted", {"--groups-from-traits", "--groups=g"}, GROUPS_FROM_FILE, 2, "g", '\0', 1,
         0, NOTICE_TRAITS + "\nGroups will be read from g\n"},
        {"an Arlequin project", {"--arlequin", "-v"}, GROUPS_NONE, 0, nullptr, '\0', 1, 1,
         NOTICE_ARLEQUIN + NOTICE_VARIABLE},
    };
    for (const LongOptionCase& c : cases) {
        SCOPED_TRACE(c.label);
        ResetRun();
        const std::vector<std::string> arguments = CommandLine(c.options);
        std::string written = CaptureOutput([&arguments](FILE* stream) {
            run.errorStream = stream;
            CallReadArguments(arguments);
        });
        EXPECT_EQ(written, Echo(arguments) + c.notices);
        EXPECT_EQ(run.settings.groupSource, c.groupSource);
        EXPECT_EQ(run.settings.groupSourcesGiven, c.groupSourcesGiven);
        EXPECT_STREQ(run.settings.groupsPath, c.groupsPath);
        // The separator is left unchecked for the other sources, because the case table gives no
        // meaningful value for them.
        if (c.groupSource == GROUPS_FROM_NAMES) {
            EXPECT_EQ(run.settings.groupNameSeparator, c.separator);
        }
        EXPECT_EQ(run.settings.groupNameField, c.field);
        EXPECT_EQ(run.settings.writeArlequin, c.writeArlequin);
    }
}

// The network options: the method implies -w, the last one given counts;
// epsilon and the parsimony limit keep their defaults (0, and -1 for the
// limit from the sites) unless given.
TEST(ReadArguments, TakesTheNetworkOptions) {
    struct NetworkOptionCase {
        const char* label;
        std::vector<std::string> options;
        // The limit is -1 when not given, which keeps an explicit 0 apart from no limit at all.
        int drawNetwork, method, epsilon, limit, graphml;
        std::string notices;
    };
    const std::string drawn = "\nThe haplotype network will be drawn\n";
    // Each --network prints the drawing notice before its method, and -w prints the same notice
    // once more. So tcs, -w, msn gives the drawing notice three times, with the first method after
    // the first of them and the second method at the end. Epsilon, the limit and GraphML leave
    // drawNetwork at 0.
    const std::vector<NetworkOptionCase> cases = {
        {"median-joining", {"--network=mjn"}, 1, NETWORK_MEDIAN_JOINING, 0, -1, 0,
         drawn + "\nNetwork method: median-joining\n"},
        {"parsimony with its limit", {"--tcs-limit=0", "--network=tcs"}, 1, NETWORK_PARSIMONY, 0, 0, 0,
         "\nParsimony connection limit = 0 steps\n" + drawn + "\nNetwork method: statistical parsimony\n"},
        {"the last method counts", {"--network=tcs", "-w", "--network=msn"}, 1, NETWORK_MINIMUM_SPANNING, 0, -1, 0,
         drawn + "\nNetwork method: statistical parsimony\n" + drawn + drawn + "\nNetwork method: minimum spanning\n"},
        {"epsilon alone draws nothing", {"--epsilon=12"}, 0, NETWORK_MINIMUM_SPANNING, 12, -1, 0,
         "\nMedian-joining epsilon = 12\n"},
        {"GraphML alone", {"--graphml", "-t"}, 0, NETWORK_MINIMUM_SPANNING, 0, -1, 1,
         "\nThe network will be written as GraphML\n" + NOTICE_TABLE},
        {"the largest values", {"--epsilon=999999", "--tcs-limit=000007"}, 0, NETWORK_MINIMUM_SPANNING, 999999, 7, 0,
         "\nMedian-joining epsilon = 999999\n\nParsimony connection limit = 7 steps\n"},
    };
    for (const NetworkOptionCase& c : cases) {
        SCOPED_TRACE(c.label);
        ResetRun();
        const std::vector<std::string> arguments = CommandLine(c.options);
        const std::string written = CaptureOutput([&arguments](FILE* stream) {
            run.errorStream = stream;
            CallReadArguments(arguments);
        });
        // The text shows every method that was named along the way, while the settings checked
        // below keep only the last one.
        EXPECT_EQ(written, Echo(arguments) + c.notices);
        EXPECT_EQ(run.settings.drawNetwork, c.drawNetwork);
        EXPECT_EQ(run.settings.networkMethod, c.method);
        EXPECT_EQ(run.settings.epsilon, c.epsilon);
        EXPECT_EQ(run.settings.parsimonyLimit, c.limit);
        EXPECT_EQ(run.settings.writeGraphml, c.graphml);
    }
}

// A long option that is missing its value or has a bad one ends the run
// without the error block; an argument that names no long option keeps the
// refusal of the letter '-'.
TEST(ReadArgumentsDeathTest, LongOptionsRefuseMissingAndBadValues) {
    // The message is what follows the echo and includes any notice printed before the refusal.
    struct RefusedCase {
        const char* label;
        std::vector<std::string> options;
        std::string message;  // after the echo
    };
    // A long name that is not recognised falls back to the one-letter rule, where the second
    // character is a hyphen. That is why the message shows only '-' and not the name.
    const std::string unknown = "Unknown argument on the command line '-'\n";
    // Numbers are stricter here than after -l: a sign, a blank or a seventh digit is refused and
    // not skipped or clamped, so 999999 passes and 1000000 does not. Names must match in full, so
    // --arl is unknown although -gap is accepted as -g. A bare = counts as a value, so
    // --groups-from-traits= is a bad value of '', and --groups does not take the next argument as
    // its value.
    const std::vector<RefusedCase> cases = {
        {"no value", {"--groups"}, "Missing value after --groups on the command line\n"},
        {"an empty value", {"-m", "--groups="}, NOTICE_MISSING + "Missing value after --groups on the command line\n"},
        {"no separator", {"--groups-from-name="}, "Missing value after --groups-from-name on the command line\n"},
        {"no comma before K", {"--groups-from-name=_2"},
         "Bad value after --groups-from-name on the command line: '_2'\n"},
        {"K of 0", {"--groups-from-name=_,0"}, "Bad value after --groups-from-name on the command line: '_,0'\n"},
        {"K not a number", {"--groups-from-name=_,x"},
         "Bad value after --groups-from-name on the command line: '_,x'\n"},
        {"K empty", {"--groups-from-name=_,"}, "Bad value after --groups-from-name on the command line: '_,'\n"},
        {"K signed", {"--groups-from-name=_,+1"},
         "Bad value after --groups-from-name on the command line: '_,+1'\n"},
        {"a value where none is taken", {"--arlequin=yes"},
         "Bad value after --arlequin on the command line: 'yes'\n"},
        {"an empty value where none is taken", {"--groups-from-traits="},
         "Bad value after --groups-from-traits on the command line: ''\n"},
        {"a name that is no option", {"--group=x"}, unknown},
        {"a known name's prefix", {"--arl"}, unknown},
        {"two hyphens alone", {"--"}, unknown},
        {"the help word after the path", {"--help"}, unknown},
        {"a method in capitals", {"--network=MJN"}, "Bad value after --network on the command line: 'MJN'\n"},
        {"epsilon with a sign", {"--epsilon=+2"}, "Bad value after --epsilon on the command line: '+2'\n"},
        {"epsilon of seven digits", {"--epsilon=1000000"},
         "Bad value after --epsilon on the command line: '1000000'\n"},
        {"a limit with a blank", {"--tcs-limit= 3"}, "Bad value after --tcs-limit on the command line: ' 3'\n"},
        {"no limit", {"--tcs-limit"}, "Missing value after --tcs-limit on the command line\n"},
        {"the options after it are not read", {"--groups", "--arlequin"},
         "Missing value after --groups on the command line\n"},
    };
    for (const RefusedCase& c : cases) {
        SCOPED_TRACE(c.label);
        ResetRun();
        const std::vector<std::string> arguments = CommandLine(c.options);
        // The call runs in a child process and ends there with code 1, so the parent can go on
        // with the next case.
        EXPECT_EXIT(CallReadArguments(arguments), ::testing::ExitedWithCode(1),
                    ::testing::Matcher<const std::string&>(Echo(arguments) + c.message));
    }
}

}  // namespace
