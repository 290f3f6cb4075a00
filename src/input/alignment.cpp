// The alignment record, the site-code rule and input detection.
#include "input/input.h"
#include "run/run.h"
#include "run/text_stream.h"

#include <cstdlib>
#include <cstring>

SequenceRecord* AllocateAlignment(int ntaxa, int nsites, const char* label) {
    long long recordBytes = (long long)ntaxa * (long long)sizeof(SequenceRecord);
    SequenceRecord* records =
        ntaxa > 0 ? (SequenceRecord*)calloc((size_t)ntaxa, sizeof(SequenceRecord)) : nullptr;
    if (records == nullptr) {
        snprintf(messageBuffer, sizeof messageBuffer, "Could not allocate %s (ntaxa = %d) (%lld bytes)",
                 label, ntaxa, recordBytes);
        PrintError(messageBuffer);
    }
    for (int t = 0; t < ntaxa; t++) {
        records[t].name = (char*)calloc(NAME_SIZE, 1);
        if (records[t].name == nullptr) {
            snprintf(messageBuffer, sizeof messageBuffer, "Could not allocate %s.name (%d bytes)", label,
                     NAME_SIZE);
            PrintError(messageBuffer);
        }
        records[t].site = nsites > 0 ? (char*)calloc((size_t)nsites, 1) : nullptr;
        if (records[t].site == nullptr) {
            snprintf(messageBuffer, sizeof messageBuffer, "Could not allocate %s.site (nsites = %d) (%d bytes)",
                     label, nsites, nsites);
            PrintError(messageBuffer);
        }
    }
    records[0].isGapped = AllocateIntVector(nsites, "alignment.isGapped");
    records[0].isAmbiguous = AllocateIntVector(nsites, "alignment.isAmbiguous");
    records[0].isMissing = AllocateIntVector(nsites, "alignment.isMissing");
    return records;
}

int IsCharInString(int ch, const char* text) {
    for (; *text != '\0'; text++)
        if ((unsigned char)*text == ch) return 1;
    return 0;
}

namespace {

// What the site-code rule does with each byte once it is upper-cased.
enum CodeKind : unsigned char { NUCLEOTIDE, GAP, MISSING, MATCH, AMBIGUOUS };

struct CodeTable {
    unsigned char kind[256];
    CodeTable() {
        for (int ch = 0; ch < 256; ch++) {
            int upper = ToUpper(ch);
            if (upper == '-')
                kind[ch] = GAP;
            else if (upper == '?')
                kind[ch] = MISSING;
            else if (upper == '.')
                kind[ch] = MATCH;
            else if (IsCharInString(upper, "ACGT"))
                kind[ch] = NUCLEOTIDE;
            else
                kind[ch] = AMBIGUOUS;
        }
    }
};

const CodeTable codeTable;

}  // namespace

void StoreSiteCode(SequenceRecord* alignment, int taxon, int site, int ch) {
    char* row = alignment[taxon].site;
    switch (codeTable.kind[ch & 0xFF]) {
        case NUCLEOTIDE:
            row[site] = (char)ToUpper(ch);
            return;
        case MATCH:
            // A . copies the first sequence's code; in the first sequence
            // itself it is an unknown code.
            if (taxon > 0) {
                row[site] = alignment[0].site[site];
                return;
            }
            break;
        case GAP:
            row[site] = '-';
            alignment[0].isGapped[site] = 1;
            return;
        case MISSING:
            row[site] = '?';
            alignment[0].isMissing[site] = 1;
            return;
        case AMBIGUOUS:
            break;
    }
    row[site] = '?';
    alignment[0].isAmbiguous[site] = 1;
}

int ReadLine(TextStream* in, char* buffer, int size) {
    int stored = 0;
    int inComment = 0;
    for (;;) {
        int ch = TextGetChar(in);
        if (ch == TEXT_EOF || ch == '\n' || ch == '\r') break;
        if (ch == '[') inComment = 1;
        else if (ch == ']') inComment = 0;
        if (stored < size - 1) buffer[stored++] = (char)ToUpper(ch);
    }
    buffer[stored] = '\0';
    return inComment;
}

SequenceRecord* ReadAlignment(TextStream* in) {
    char* line = AllocateCharVector(NAME_SIZE, "string");
    ReadLine(in, line, NAME_SIZE);
    if (TextAtEnd(in)) PrintError("input file seems empty");

    SequenceRecord* alignment = strstr(line, "#NEXUS") != nullptr ? ReadNexus(in) : ReadPhylip(in);

    free(line);
    TextClose(in);
    return alignment;
}
