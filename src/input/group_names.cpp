// --groups-from-name=C,K: the group is field K (from 1) of the name split
// at the character C.
#include "input/group_reading.h"
#include "input/input.h"
#include "base/run_state.h"

// Takes each sequence's group from one field of its plain name, counted from 1, and marks the
// sequence assigned. The first name without that field, or with it empty, ends the run with a
// message.
void GroupsFromNames(char separator, int field, GroupAssignment* assignment) {
    for (int t = 0; t < run.ntaxa; t++) {
        char name[NAME_SIZE];
        PlainName(&run.alignment[t], name);
        const std::string whole = name;
        size_t begin = 0;
        int reached = 1;
        // Running out of separators puts begin one past size, while a trailing separator leaves it
        // at size. For a_b_ split at _, field 3 starts at 4, the size, and is empty; field 4 gives
        // 5 and is missing.
        while (reached < field && begin <= whole.size()) {
            size_t next = whole.find(separator, begin);
            begin = next == std::string::npos ? whole.size() + 1 : next + 1;
            reached++;
        }
        if (begin > whole.size()) {
            snprintf(messageBuffer, sizeof messageBuffer, "sequence %d, %.*s, has fewer than %d fields", t + 1,
                     MESSAGE_NAME_LENGTH, name, field);
            PrintError(messageBuffer);
        }
        size_t end = whole.find(separator, begin);
        const std::string group = whole.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
        if (group.empty()) {
            snprintf(messageBuffer, sizeof messageBuffer, "sequence %d, %.*s, has an empty field %d", t + 1,
                     MESSAGE_NAME_LENGTH, name, field);
            PrintError(messageBuffer);
        }
        assignment->group[t] = group;
        assignment->assigned[t] = 1;
    }
}
