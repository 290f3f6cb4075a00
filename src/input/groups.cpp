// The groups of the sequences: one source, read and checked before the run
// writes anything, then numbered in their order.
#include "input/group_reading.h"
#include "input/input.h"
#include "base/run_state.h"

#include <cstring>

// Turns one source of groups into a group number per sequence and a list of group names in the run
// state. ReadGroups picks the source, which fills a GroupAssignment; sources that name sequences
// look them up through an index of plain names, built first, where a repeated name ends the run.
// Once every sequence is known to have a group, the groups are numbered from 0.
void IndexSequenceNames(SequenceNames* names) {
    for (int t = 0; t < run.ntaxa; t++) {
        char name[NAME_SIZE];
        PlainName(&run.alignment[t], name);
        auto found = names->sequenceOf.emplace(name, t);
        if (!found.second) {
            snprintf(messageBuffer, sizeof messageBuffer, "sequences %d and %d are both named %.*s",
                     found.first->second + 1, t + 1, MESSAGE_NAME_LENGTH, name);
            PrintError(messageBuffer);
        }
    }
}

void AssignByName(const SequenceNames& names, const std::string& label, const std::string& group, const char* where,
                  int line, GroupAssignment* assignment) {
    // Stored names keep 49 characters, so a longer label has to be cut alike to be found.
    const std::string name = label.substr(0, NAME_SIZE - 1);
    auto found = names.sequenceOf.find(name);
    if (found == names.sequenceOf.end()) {
        snprintf(messageBuffer, sizeof messageBuffer, "%s line %d: no sequence %.*s", where, line,
                 MESSAGE_NAME_LENGTH, name.c_str());
        PrintError(messageBuffer);
    }
    const int t = found->second;
    // A second line for a sequence is refused even when it repeats the same group.
    if (assignment->assigned[t]) {
        snprintf(messageBuffer, sizeof messageBuffer, "%s line %d: %.*s given twice", where, line,
                 MESSAGE_NAME_LENGTH, name.c_str());
        PrintError(messageBuffer);
    }
    assignment->group[t] = group;
    assignment->assigned[t] = 1;
}

std::string TrimField(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r");
    // Text of nothing but blanks has no first character to keep, and begin could not be passed to
    // substr.
    if (begin == std::string::npos) return "";
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

namespace {

char* CopyName(const std::string& name) {
    char* copy = AllocateCharVector((long long)name.size() + 1, "groupNames");
    memcpy(copy, name.c_str(), name.size() + 1);
    return copy;
}

// Numbers the groups: in the source's order, leaving out a group that no
// sequence holds, or in the order of first appearance.
void NumberGroups(const GroupAssignment& assignment) {
    std::vector<std::string> order;
    std::unordered_map<std::string, int> numberOf;
    if (!assignment.order.empty()) {
        // Holds the groups some sequence has, so that a listed group without sequences gets no
        // number: with order x, y, z and only z and x held, x is 0 and z is 1.
        std::unordered_map<std::string, int> held;
        for (const std::string& group : assignment.group) held[group] = 1;
        for (const std::string& group : assignment.order)
            if (held.count(group) > 0 && numberOf.count(group) == 0) {
                // The size before the push is the index the name is about to take, which keeps
                // numbers and names in step.
                numberOf[group] = (int)order.size();
                order.push_back(group);
            }
    } else {
        // emplace leaves a known group's number alone, so sequences in B, A, B make B 0 and A 1.
        for (const std::string& group : assignment.group)
            if (numberOf.emplace(group, (int)order.size()).second) order.push_back(group);
    }
    run.sequenceGroup = AllocateIntVector(run.ntaxa, "sequenceGroup");
    for (int t = 0; t < run.ntaxa; t++) run.sequenceGroup[t] = numberOf[assignment.group[t]];
    run.numGroups = (int)order.size();
    run.groupNames = (char**)AllocateCharVector((long long)order.size() * (long long)sizeof(char*), "groupNames");
    for (size_t g = 0; g < order.size(); g++) run.groupNames[g] = CopyName(order[g]);
}

}  // namespace

void ReadGroups() {
    const RunSettings& settings = run.settings;
    if (settings.groupSourcesGiven == 0) return;
    if (settings.groupSourcesGiven > 1) PrintError("more than one source of groups");

    GroupAssignment assignment;
    assignment.group.assign((size_t)run.ntaxa, "");
    assignment.assigned.assign((size_t)run.ntaxa, 0);
    // The wording used unless the source sets its own, as ReadGroupTable does.
    assignment.lacking = "no group for";
    if (settings.groupSource == GROUPS_FROM_FILE)
        ReadGroupTable(settings.groupsPath, &assignment);
    else if (settings.groupSource == GROUPS_FROM_NAMES)
        GroupsFromNames(settings.groupNameSeparator, settings.groupNameField, &assignment);
    else
        ReadTraitsGroups(&assignment);

    // This has to come before the numbering, which would take the empty string of an unassigned
    // sequence for a group of its own.
    for (int t = 0; t < run.ntaxa; t++) {
        if (assignment.assigned[t]) continue;
        char name[NAME_SIZE];
        PlainName(&run.alignment[t], name);
        snprintf(messageBuffer, sizeof messageBuffer, "%s sequence %d, %.*s", assignment.lacking, t + 1,
                 MESSAGE_NAME_LENGTH, name);
        PrintError(messageBuffer);
    }
    NumberGroups(assignment);
}
