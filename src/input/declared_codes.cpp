// The settings of a format statement (NEXUS FORMAT, MEGA !Format) and the
// codes they declare: which characters stand for missing data, the gap
// and a match, and what data the file holds.
#include "input/input.h"
#include "input/readings.h"
#include "base/run_state.h"
#include "base/text_stream.h"

#include <cstdlib>
#include <cstring>

namespace {

void SkipBlanks(const std::string& text, size_t* at) {
    while (*at < text.size() && IsLineBlank((unsigned char)text[*at])) (*at)++;
}

// White space ends a key as = does, so "GAP=-" and "GAP = -" both give the key GAP.
int EndsKey(int ch) { return IsLineBlank(ch) || ch == '=' || ch == ';'; }

// A letter is declared in both cases: the rows may write either.
void Declare(unsigned char* code, int ch, int as) {
    // ch indexes a table of 256 entries, so it must lie from 0 to 255, as what DeclaredCharacter
    // returns does.
    code[ch] = (unsigned char)as;
    if (ch >= 'A' && ch <= 'Z') code[ch - 'A' + 'a'] = (unsigned char)as;
    if (ch >= 'a' && ch <= 'z') code[ch - 'a' + 'A'] = (unsigned char)as;
}

}  // namespace

// Each call takes one setting and leaves at behind it, so a caller repeats it until 0, which
// leaves at on the ; or at the end. Even a stray = moves at on, with an empty key.
int ReadFormatSetting(const std::string& text, size_t* at, FormatSetting* setting) {
    SkipBlanks(text, at);
    if (*at >= text.size() || text[*at] == ';') return 0;
    size_t start = *at;
    while (*at < text.size() && !EndsKey((unsigned char)text[*at])) (*at)++;
    setting->key.assign(text, start, *at - start);
    for (char& ch : setting->key) ch = (char)ToUpper((unsigned char)ch);
    setting->value.clear();
    setting->hasValue = 0;
    setting->quoted = 0;
    // The = is looked for with a copy of at: in "INTERLEAVE GAP=-" the first key has none, and at
    // must stay right after INTERLEAVE.
    size_t after = *at;
    SkipBlanks(text, &after);
    if (after >= text.size() || text[after] != '=') return 1;
    *at = after + 1;
    SkipBlanks(text, at);
    setting->hasValue = 1;
    // Only a quoted value can hold blanks or a ; and one whose quote is never closed runs to the
    // end of text.
    if (*at < text.size() && (text[*at] == '\'' || text[*at] == '"')) {
        char quote = text[*at];
        size_t close = text.find(quote, *at + 1);
        if (close == std::string::npos) close = text.size();
        setting->value.assign(text, *at + 1, close - *at - 1);
        setting->quoted = 1;
        *at = close < text.size() ? close + 1 : close;
        return 1;
    }
    start = *at;
    while (*at < text.size() && !IsLineBlank((unsigned char)text[*at]) && text[*at] != ';') (*at)++;
    setting->value.assign(text, start, *at - start);
    return 1;
}

int DeclaredCharacter(const FormatSetting& setting) {
    if (!setting.hasValue || setting.value.size() != 1) return 0;
    int ch = (unsigned char)setting.value[0];
    if (!setting.quoted && (ch == '\'' || ch == '"')) return 0;
    return IsWhiteSpace(ch) ? 0 : ch;
}

// Compares upper-case names only; DeclareCodes upper-cases the type first. An empty type counts as
// nucleotides.
int IsNucleotideDataType(const char* dataType) {
    return dataType[0] == '\0' || strcmp(dataType, "DNA") == 0 || strcmp(dataType, "RNA") == 0 ||
           strcmp(dataType, "NUCLEOTIDE") == 0;
}

DeclaredCodes* DeclareCodes(const std::string& dataType, int standardSymbols, int missing, int gap, int match) {
    DeclaredCodes declared;
    memset(&declared, 0, sizeof declared);
    // Upper-cased and cut at its first (, as MIXED(...) is named.
    std::string type = dataType.substr(0, dataType.find('('));
    for (char& ch : type) ch = (char)ToUpper((unsigned char)ch);
    snprintf(declared.dataType, sizeof declared.dataType, "%s", type.c_str());
    declared.standardSymbols = standardSymbols;
    // Every byte first stands for itself. Declarations then overwrite entries in turn, so a
    // character declared both missing and gap ends as a gap, and match wins over both.
    for (int ch = 0; ch < 256; ch++) declared.code[ch] = (unsigned char)ch;
    if (missing != 0) Declare(declared.code, missing, '?');
    if (gap != 0) Declare(declared.code, gap, '-');
    if (match != 0) Declare(declared.code, match, '.');
    for (int ch = 0; ch < 256; ch++)
        if (declared.code[ch] != ch) declared.translates = 1;
    // Null spares StoreSiteCode the table lookup. Declaring ? - and . as themselves changes no
    // entry and still gives null; missing=N turns N and n into ? and needs the table.
    if (IsNucleotideDataType(declared.dataType) && !standardSymbols && !declared.translates) return nullptr;
    // The copy passes to the caller; once it is in the alignment's declared field, FreeAlignment
    // frees it.
    DeclaredCodes* codes = (DeclaredCodes*)AllocateCharVector(sizeof declared, "alignment.declared");
    memcpy(codes, &declared, sizeof declared);
    return codes;
}
