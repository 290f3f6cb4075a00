// The long options: "--name" or "--name=value", looked up in one table. An
// argument that begins with "--" and names none of them is left to the
// one-letter options, which refuse it as the letter '-'.
#include "run/run.h"

#include <cstdlib>
#include <cstring>

namespace {

// Whether an option takes a value after '='.
enum OptionValue {
    VALUE_NONE = 0,      // --name only
    VALUE_REQUIRED = 1,  // --name=value
    VALUE_OPTIONAL = 2,  // --name or --name=value
};

// Group options all count as a source of groups; the last one given is
// the one a run with a single source reads.
void TakeGroupSource(RunSettings* settings, int source) {
    settings->groupSource = source;
    settings->groupSourcesGiven++;
}

int ApplyGroupsFile(const char* value, RunSettings* settings, FILE* err) {
    TakeGroupSource(settings, GROUPS_FROM_FILE);
    settings->groupsPath = value;
    fprintf(err, "\nGroups will be read from %s\n", value);
    return 1;
}

// C or C,K: one character, then a field number from 1 in plain digits.
int ApplyGroupsFromName(const char* value, RunSettings* settings, FILE* err) {
    long field = 1;
    if (value[1] != '\0') {
        const char* digits = value + 2;
        if (value[1] != ',' || *digits == '\0' || strspn(digits, "0123456789") != strlen(digits)) return 0;
        if (strlen(digits) > 6) return 0;
        field = strtol(digits, nullptr, 10);
        if (field < 1) return 0;
    }
    TakeGroupSource(settings, GROUPS_FROM_NAMES);
    settings->groupNameSeparator = value[0];
    settings->groupNameField = (int)field;
    fprintf(err, "\nGroups will be field %d of the names split at '%c'\n", settings->groupNameField, value[0]);
    return 1;
}

int ApplyGroupsFromTraits(const char*, RunSettings* settings, FILE* err) {
    TakeGroupSource(settings, GROUPS_FROM_TRAITS);
    fputs("\nGroups will be read from the TRAITS block\n", err);
    return 1;
}

// --stats, or --stats=pairwise.
int ApplyStatistics(const char* value, RunSettings* settings, FILE* err) {
    if (value != nullptr && strcmp(value, "pairwise") != 0) return 0;
    settings->writeStatistics = 1;
    settings->pairwiseDeletion = value != nullptr;
    fputs(value != nullptr ? "\nDiversity statistics will be written, with pairwise deletion\n"
                           : "\nDiversity statistics will be written\n",
          err);
    return 1;
}

// A count in plain digits, 0 to 999999.
int ParseCount(const char* value, int* count) {
    if (strspn(value, "0123456789") != strlen(value) || strlen(value) > 6) return 0;
    *count = (int)strtol(value, nullptr, 10);
    return 1;
}

// --network=msn|mjn|tcs draws the picture with that method, as -w draws it.
int ApplyNetwork(const char* value, RunSettings* settings, FILE* err) {
    static const struct {
        const char* value;
        int method;
        const char* name;
    } METHODS[] = {{"msn", NETWORK_MINIMUM_SPANNING, "minimum spanning"},
                   {"mjn", NETWORK_MEDIAN_JOINING, "median-joining"},
                   {"tcs", NETWORK_PARSIMONY, "statistical parsimony"}};
    for (const auto& method : METHODS) {
        if (strcmp(value, method.value) != 0) continue;
        settings->drawNetwork = 1;
        settings->networkMethod = method.method;
        fputs("\nThe haplotype network will be drawn\n", err);
        fprintf(err, "\nNetwork method: %s\n", method.name);
        return 1;
    }
    return 0;
}

int ApplyEpsilon(const char* value, RunSettings* settings, FILE* err) {
    if (!ParseCount(value, &settings->epsilon)) return 0;
    fprintf(err, "\nMedian-joining epsilon = %d\n", settings->epsilon);
    return 1;
}

int ApplyParsimonyLimit(const char* value, RunSettings* settings, FILE* err) {
    if (!ParseCount(value, &settings->parsimonyLimit)) return 0;
    fprintf(err, "\nParsimony connection limit = %d steps\n", settings->parsimonyLimit);
    return 1;
}

// The positions are those of the picture, which the run then draws.
int ApplyLayout(const char* value, RunSettings* settings, FILE* err) {
    settings->layoutPath = value;
    settings->drawNetwork = 1;
    fprintf(err, "\nThe network layout will be read from %s\n", value);
    return 1;
}

// N: plain digits, 1 to MAX_THREADS.
int ParseThreads(const char* value, int* threads) {
    const int MAX_THREADS = 1024;
    if (strspn(value, "0123456789") != strlen(value) || strlen(value) > 4) return 0;
    long count = strtol(value, nullptr, 10);
    if (count < 1 || count > MAX_THREADS) return 0;
    *threads = (int)count;
    return 1;
}

int ApplyThreads(const char* value, RunSettings* settings, FILE* err) {
    if (!ParseThreads(value, &settings->threads)) return 0;
    fprintf(err, "\n%d threads will be used\n", settings->threads);
    return 1;
}

struct LongOption {
    const char* name;
    int value;  // VALUE_*
    // Takes the option, with its value (null when none was given), and
    // prints its notice; returns 0 when the value does not parse. Null for
    // a flag, which takes no value: it sets flag (and alsoFlag, when there
    // is one) to 1 and prints notice.
    int (*apply)(const char* value, RunSettings* settings, FILE* err);
    int RunSettings::*flag;
    int RunSettings::*alsoFlag;
    const char* notice;
};

const LongOption LONG_OPTIONS[] = {
    {"groups", VALUE_REQUIRED, ApplyGroupsFile, nullptr, nullptr, nullptr},
    {"groups-from-name", VALUE_REQUIRED, ApplyGroupsFromName, nullptr, nullptr, nullptr},
    {"groups-from-traits", VALUE_NONE, ApplyGroupsFromTraits, nullptr, nullptr, nullptr},
    {"arlequin", VALUE_NONE, nullptr, &RunSettings::writeArlequin, nullptr, "\nAn Arlequin project will be written\n"},
    {"stats", VALUE_OPTIONAL, ApplyStatistics, nullptr, nullptr, nullptr},
    {"network", VALUE_REQUIRED, ApplyNetwork, nullptr, nullptr, nullptr},
    {"epsilon", VALUE_REQUIRED, ApplyEpsilon, nullptr, nullptr, nullptr},
    {"tcs-limit", VALUE_REQUIRED, ApplyParsimonyLimit, nullptr, nullptr, nullptr},
    {"graphml", VALUE_NONE, nullptr, &RunSettings::writeGraphml, nullptr, "\nThe network will be written as GraphML\n"},
    // The page holds the picture, so it draws the network as -w does.
    {"html", VALUE_NONE, nullptr, &RunSettings::writePage, &RunSettings::drawNetwork,
     "\nThe network page will be written\n"},
    {"layout", VALUE_REQUIRED, ApplyLayout, nullptr, nullptr, nullptr},
    // The limits were already lifted before the reading (LiftLimitsIfAsked);
    // the notice comes here, in the order of the command line.
    {"no-limits", VALUE_NONE, nullptr, &RunSettings::noLimits, nullptr,
     "\nThe limits on sequences and sites are lifted\n"},
    {"threads", VALUE_REQUIRED, ApplyThreads, nullptr, nullptr, nullptr},
};

// The name of --no-limits, which LiftLimitsIfAsked looks for.
const char NO_LIMITS[] = "--no-limits";

// A value that is missing or bad ends the run as an unknown option does:
// without the error block.
[[noreturn]] void RefuseMissingValue(FILE* err, const char* name) {
    fprintf(err, "Missing value after --%s on the command line\n", name);
    exit(1);
}

[[noreturn]] void RefuseBadValue(FILE* err, const char* name, const char* value) {
    fprintf(err, "Bad value after --%s on the command line: '%s'\n", name, value);
    exit(1);
}

}  // namespace

int ApplyLongOption(const char* argument, RunSettings* settings, FILE* err) {
    if (argument[0] != '-' || argument[1] != '-') return 0;
    const char* name = argument + 2;
    const char* equals = strchr(name, '=');
    size_t nameLength = equals != nullptr ? (size_t)(equals - name) : strlen(name);
    const char* value = equals != nullptr ? equals + 1 : nullptr;
    for (const LongOption& option : LONG_OPTIONS) {
        if (strlen(option.name) != nameLength || strncmp(option.name, name, nameLength) != 0) continue;
        // An empty value is missing, except where none is taken at all.
        if (option.value == VALUE_NONE && value != nullptr) RefuseBadValue(err, option.name, value);
        if (value != nullptr ? *value == '\0' : option.value == VALUE_REQUIRED) RefuseMissingValue(err, option.name);
        if (option.apply == nullptr) {
            settings->*option.flag = 1;
            if (option.alsoFlag != nullptr) settings->*option.alsoFlag = 1;
            fputs(option.notice, err);
        } else if (!option.apply(value, settings, err)) {
            RefuseBadValue(err, option.name, value);
        }
        return 1;
    }
    return 0;
}

void LiftLimitsIfAsked(int argc, char** argv, RunSettings* settings) {
    // The threads too, which the reading shares its passes among; a bad
    // value is refused later, in its turn.
    for (int i = 2; i < argc; i++) {
        if (strcmp(argv[i], NO_LIMITS) == 0) settings->noLimits = 1;
        if (strncmp(argv[i], "--threads=", 10) == 0) ParseThreads(argv[i] + 10, &settings->threads);
    }
}
