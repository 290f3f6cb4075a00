// Names as other programs take them: a name that a NEXUS reading read in
// quotes is given without its quotes.
#include "input/input.h"

#include <cstdio>

void PlainName(const SequenceRecord* record, char* out) {
    const char* name = record->name;
    if (record->nameQuoted != 1 || name[0] != '\'') {
        snprintf(out, NAME_SIZE, "%s", name);
        return;
    }
    // Inside the quotes '' stands for one quote; a single quote closes the
    // name (a name cut at 49 characters may have lost its closing quote).
    int stored = 0;
    for (int i = 1; name[i] != '\0' && stored < NAME_SIZE - 1; i++) {
        if (name[i] == '\'') {
            if (name[i + 1] != '\'') break;
            i++;
        }
        out[stored++] = name[i];
    }
    out[stored] = '\0';
}
