// --groups=FILE: a table of two columns, the sequence's name and its group,
// separated by a tab, or by a comma in a file without a tab.
#include "input/group_reading.h"
#include "input/side_file.h"
#include "base/run_state.h"

#include <climits>
#include <cstdio>

namespace {

[[noreturn]] void RefuseLine(int line, const char* what) {
    snprintf(messageBuffer, sizeof messageBuffer, "groups file line %d: %s", line, what);
    PrintError(messageBuffer);
}

}  // namespace

void ReadGroupTable(const char* path, GroupAssignment* assignment) {
    std::string text =
        ReadWholeSideFile(path, "cannot read groups file", LLONG_MAX, &run.groupsFileStatus, &run.groupsFileRead);
    // A spreadsheet's UTF-8 byte order mark is no part of the first name.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    const char separator = text.find('\t') != std::string::npos ? '\t' : ',';
    SequenceNames names;
    IndexSequenceNames(&names);
    assignment->lacking = "no line in groups file for";

    int line = 0;
    int firstLine = 1;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string row = text.substr(start, end - start);
        start = end + 1;
        line++;
        const std::string trimmed = TrimField(row);
        if (trimmed.empty() || trimmed[0] == '#') continue;

        size_t cut = row.find(separator);
        if (cut == std::string::npos || row.find(separator, cut + 1) != std::string::npos)
            RefuseLine(line, "not a name and a group");
        const std::string name = TrimField(row.substr(0, cut));
        const std::string group = TrimField(row.substr(cut + 1));
        const int header = firstLine && (name == "sequence" || name == "name");
        firstLine = 0;
        if (header) continue;
        if (name.empty() || group.empty()) RefuseLine(line, "not a name and a group");
        AssignByName(names, name, group, "groups file", line, assignment);
    }
}
