// The last step of every reading: the file must hold nucleotides. A NEXUS
// or MEGA file may say what it holds; any file may hold letters that no
// nucleotide code uses, as a protein alignment does. Both are looked at
// only once a reading has taken the whole file, so that a file that no
// reading takes keeps its reading's refusal.
#include "input/input.h"
#include "input/readings.h"
#include "base/run_state.h"

#include <cstring>

void CheckNucleotideData(const SequenceRecord* alignment) {
    const DeclaredCodes* declared = alignment[0].declared;
    if (declared != nullptr && !IsNucleotideDataType(declared->dataType)) {
        snprintf(messageBuffer, sizeof messageBuffer, "the alignment holds %s data, not DNA", declared->dataType);
        PrintError(messageBuffer);
    }
    if (declared != nullptr && declared->standardSymbols) PrintError("the alignment holds STANDARD data, not DNA");
    long long index = alignment[0].foreignCodeIndex;
    if (index != 0) {
        long long nsites = alignment[0].nsites;
        snprintf(messageBuffer, sizeof messageBuffer, "sequence %lld holds '%c' at site %lld: not a nucleotide code",
                 (index - 1) / nsites + 1, alignment[0].foreignLetter, (index - 1) % nsites + 1);
        PrintError(messageBuffer);
    }
}
