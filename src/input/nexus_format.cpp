// What a NEXUS FORMAT statement says about the matrix: its data type, the
// characters that stand for missing data, the gap and a match, and the
// layout words NOLABELS and INTERLEAVE. A setting may have blanks around
// its =, and a one-character value may be quoted as 'x' or "x".
#include "input/input.h"
#include "input/nexus_reading.h"
#include "input/readings.h"
#include "input/site_codes.h"
#include "base/run_state.h"
#include "base/text_stream.h"

#include <cstdlib>
#include <cstring>

namespace {

int HoldsNucleotideLetter(const std::string& symbols) {
    for (char ch : symbols)
        if (SiteCodeAt((unsigned char)ch).kind == NUCLEOTIDE_CODE) return 1;
    return 0;
}

}  // namespace

NexusFormat::~NexusFormat() { free(codes); }

void ReadNexusFormat(const std::string& statement, NexusFormat* format) {
    std::string dataType;
    int standardSymbols = 0, missing = 0, gap = 0, match = 0;
    size_t at = 0;
    FormatSetting setting;
    while (ReadFormatSetting(statement, &at, &setting)) {
        const std::string& key = setting.key;
        if (key == "DATATYPE" && setting.hasValue)
            dataType = setting.value;
        else if (key == "SYMBOLS" && setting.hasValue)
            standardSymbols = !HoldsNucleotideLetter(setting.value);
        else if (key == "MISSING")
            missing = DeclaredCharacter(setting);
        else if (key == "GAP")
            gap = DeclaredCharacter(setting);
        else if (key == "MATCHCHAR")
            match = DeclaredCharacter(setting);
        else if (key == "NOLABELS")
            format->noLabels = 1;
        else if (key == "LABELS")
            format->noLabels = 0;
        else if (key == "INTERLEAVE")
            format->interleaved = !setting.hasValue || setting.value != "NO";
    }
    free(format->codes);
    format->codes = DeclareCodes(dataType, standardSymbols, missing, gap, match);
}

void ReadTaxonLabels(TextStream* in, std::vector<NexusLabel>* labels) {
    labels->clear();
    for (;;) {
        int ch = GetCharSkippingComments(in);
        while (ch != TEXT_EOF && IsWhiteSpace(ch)) ch = GetCharSkippingComments(in);
        if (ch == TEXT_EOF) RefuseReading(END_BEFORE_MATRIX);
        if (ch == ';') return;
        NexusLabel label = {std::string(1, (char)ch), ch == '\''};
        if (label.quoted) {
            // To the closing quote; '' inside stands for one quote.
            for (;;) {
                ch = TextGetChar(in);
                if (ch == TEXT_EOF) RefuseReading(END_BEFORE_MATRIX);
                label.written.push_back((char)ch);
                if (ch != '\'') continue;
                int next = TextGetChar(in);
                if (next != '\'') {
                    TextUngetChar(in, next);
                    break;
                }
                label.written.push_back((char)next);
            }
        } else {
            for (;;) {
                ch = GetCharSkippingComments(in);
                if (ch == TEXT_EOF || IsWhiteSpace(ch) || ch == ';') break;
                label.written.push_back((char)ch);
            }
            TextUngetChar(in, ch);
        }
        labels->push_back(label);
    }
}
