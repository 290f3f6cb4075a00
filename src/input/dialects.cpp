// Which readings are tried, in which order. Today's reader of the format
// comes first and decides every file it accepts; the others are tried only
// after it refuses one, and the first that takes the whole file is used.
#include "input/dialect_rows.h"
#include "input/input.h"
#include "input/nexus_reading.h"
#include "input/readings.h"
#include "base/run_state.h"
#include "base/text_stream.h"

#include <vector>

namespace {

using ReadingFunction = SequenceRecord* (*)(TextStream*);

// Tried, in this order, after ReadPhylip refuses a file.
const std::vector<ReadingFunction> phylipFileReadings = {
    ReadFasta, ReadClustal, ReadStrictInterleaved, ReadStrictWrapped, ReadFirstWordWrapped, ReadPamlStyle,
};

// Tried, in this order, after ReadNexus refuses a file.
const std::vector<ReadingFunction> nexusFileReadings = {
    ReadFasta,
    ReadClustal,
    ReadNexusRows,
    ReadNexusInterleavedNamedRows,
    ReadNexusInterleavedFirstBlockNames,
};

}  // namespace

void RefuseReading(const char* message) { throw ReadingRefused{message, 0}; }

void RefuseFinally(const char* message) { throw ReadingRefused{message, 1}; }

SequenceRecord* ReadAnyDialect(TextStream* in, int isNexus) {
    std::string refusal;
    try {
        return isNexus ? ReadNexus(in) : ReadPhylip(in);
    } catch (const ReadingRefused& refused) {
        refusal = refused.message;
    }
    for (ReadingFunction reading : isNexus ? nexusFileReadings : phylipFileReadings) {
        TextRewind(in);
        try {
            return reading(in);
        } catch (const ReadingRefused& refused) {
            if (refused.isFinal) PrintError(refused.message.c_str());
        }
    }
    PrintError(refusal.c_str());
}
