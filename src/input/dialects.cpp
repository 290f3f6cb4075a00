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
    ReadFasta, ReadClustal, ReadStrictInterleaved, ReadStrictWrapped, ReadFirstWordWrapped, ReadPamlStyle, ReadMega,
};

// Tried, in this order, after ReadNexus refuses a file.
const std::vector<ReadingFunction> nexusFileReadings = {
    ReadFasta,
    ReadClustal,
    ReadNexusRows,
    ReadNexusInterleavedNamedRows,
    ReadNexusInterleavedFirstBlockNames,
};

// Tried after those: the first reading whose header is read statement by
// statement.
const std::vector<ReadingFunction> nexusStatementReadings = {ReadNexusNoLabels};

// Tried, in this order, after that one, when ReadNexus refused the file's
// header and the statements were read: the same readings of the matrix as
// above after the header read statement by statement. (When the statements
// are refused, they would be refused for each of these too.)
const std::vector<ReadingFunction> nexusAnyLayoutReadings = {
    ReadNexusRowsAnyLayout,
    ReadNexusInterleavedNamedRowsAnyLayout,
    ReadNexusInterleavedFirstBlockNamesAnyLayout,
};

// Tries the readings in order; returns the first alignment one takes whole,
// or null, with the last refusal in lastRefusal.
SequenceRecord* TryReadings(TextStream* in, const std::vector<ReadingFunction>& readings, std::string* lastRefusal) {
    for (ReadingFunction reading : readings) {
        TextRewind(in);
        try {
            return reading(in);
        } catch (const ReadingRefused& refused) {
            if (refused.isFinal) PrintError(refused.message.c_str());
            *lastRefusal = refused.message;
        }
    }
    return nullptr;
}

}  // namespace

void RefuseReading(const char* message) { throw ReadingRefused{message, 0}; }

void RefuseFinally(const char* message) { throw ReadingRefused{message, 1}; }

namespace {

// Ends the header memo however the readings end.
struct HeaderMemoScope {
    HeaderMemoScope() { StartNexusHeaderMemo(); }
    ~HeaderMemoScope() { EndNexusHeaderMemo(); }
};

// A matrix its FORMAT says is interleaved is read so first: read row by
// row, its later blocks' names or codes would be taken for codes of the
// first rows.
const std::vector<ReadingFunction> interleavedReadings = {
    ReadNexusInterleavedNamedRows,
    ReadNexusInterleavedFirstBlockNames,
};

}  // namespace

SequenceRecord* ReadAnyDialect(TextStream* in, int isNexus) {
    HeaderMemoScope memo;
    if (isNexus && NexusDeclaresInterleave(in)) {
        std::string ignored;
        SequenceRecord* alignment = TryReadings(in, interleavedReadings, &ignored);
        if (alignment != nullptr) return alignment;
        // Back to the line after the first, where ReadNexus starts.
        RewindToSecondLine(in);
    }
    std::string refusal;
    try {
        return isNexus ? ReadNexus(in) : ReadPhylip(in);
    } catch (const ReadingRefused& refused) {
        refusal = refused.message;
    }
    std::string later;
    SequenceRecord* alignment = TryReadings(in, isNexus ? nexusFileReadings : phylipFileReadings, &later);
    if (alignment == nullptr && isNexus) {
        alignment = TryReadings(in, nexusStatementReadings, &later);
        if (alignment == nullptr && IsNexusHeaderRefusal(refusal) && !IsNexusHeaderRefusal(later))
            alignment = TryReadings(in, nexusAnyLayoutReadings, &later);
    }
    if (alignment != nullptr) return alignment;
    if (!isNexus) RefuseNamedFormat(in, refusal);
    PrintError(refusal.c_str());
}
