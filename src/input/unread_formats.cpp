// Formats that are not read, told by their first line, so that the
// refusal names them instead of calling the file an invalid PHYLIP file.
#include "input/dialect_rows.h"
#include "input/readings.h"
#include "base/run_state.h"
#include "base/text_stream.h"

#include <cstring>
#include <string>

namespace {

struct UnreadFormat {
    const char* firstLineStart;
    const char* name;
};

const UnreadFormat unreadFormats[] = {
    {"# STOCKHOLM", "Stockholm"},
    {"LOCUS", "GenBank"},
    {"ID   ", "EMBL"},
};

}  // namespace

void RefuseNamedFormat(TextStream* in, const std::string& refusal) {
    if (refusal != NOT_PHYLIP) return;
    TextRewind(in);
    // The start of the first line is enough to tell them.
    char start[32];
    if (TextReadLineStart(in, start, sizeof start) < 0) return;
    std::string line = start;
    DropByteOrderMark(&line);
    for (const UnreadFormat& format : unreadFormats) {
        if (line.compare(0, strlen(format.firstLineStart), format.firstLineStart) != 0) continue;
        snprintf(messageBuffer, sizeof messageBuffer,
                 "the input file is in %s format, which is not read: convert it to aligned FASTA", format.name);
        PrintError(messageBuffer);
    }
}
