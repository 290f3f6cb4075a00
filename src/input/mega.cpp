// The MEGA layout: a first line #mega (any case); commands that begin with
// ! and run to their ; (!Title, !Format, !Description), an old-style title
// line (TITLE, then :), and rows that each begin with #name, the codes
// after it in groups that blanks separate. A sequential file continues a
// row on the lines that follow it; an interleaved one repeats the names in
// every block. [...] is a comment. !Format may declare DataType, Indel,
// Missing and Identical (by default -, ? and .).
#include "input/dialect_rows.h"
#include "input/input.h"
#include "input/readings.h"
#include "base/run_state.h"
#include "base/text_stream.h"

#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct MegaRow {
    std::string name;
    std::string codes;
};

// Reads the next line with its comments taken out; a comment may run over
// several lines. Returns 0 at the end of the input.
int ReadLineOutsideComments(TextStream* in, std::string* line, int* commentDepth) {
    line->clear();
    int ch = TextGetChar(in);
    if (ch == TEXT_EOF) return 0;
    for (; ch != TEXT_EOF && !IsLineEnd(ch); ch = TextGetChar(in)) {
        if (ch == '[') {
            (*commentDepth)++;
        } else if (ch == ']' && *commentDepth > 0) {
            (*commentDepth)--;
        } else if (*commentDepth == 0) {
            line->push_back((char)ch);
        }
    }
    return 1;
}

size_t FirstFilled(const std::string& line) {
    size_t i = 0;
    while (i < line.size() && IsLineBlank((unsigned char)line[i])) i++;
    return i;
}

int IsMegaFirstLine(std::string line) {
    DropByteOrderMark(&line);
    size_t start = FirstFilled(line);
    size_t end = line.size();
    while (end > start && IsLineBlank((unsigned char)line[end - 1])) end--;
    if (end - start != 5) return 0;
    std::string word = line.substr(start, 5);
    for (char& ch : word) ch = (char)ToUpper((unsigned char)ch);
    return word == "#MEGA";
}

// TITLE, in any case, then blanks or none, then :.
int IsTitleLine(const std::string& line, size_t start) {
    static const char title[] = "TITLE";
    size_t i = start;
    for (int k = 0; title[k] != '\0'; k++, i++)
        if (i >= line.size() || ToUpper((unsigned char)line[i]) != title[k]) return 0;
    while (i < line.size() && IsLineBlank((unsigned char)line[i])) i++;
    return i < line.size() && line[i] == ':';
}

struct MegaFormat {
    std::string dataType;
    int missing = 0, gap = 0, match = 0;
};

// The settings of a !Format command, its ! and name passed.
void ReadMegaFormat(const std::string& command, MegaFormat* format) {
    size_t at = 0;
    FormatSetting setting;
    while (ReadFormatSetting(command, &at, &setting)) {
        if (setting.key == "DATATYPE" && setting.hasValue)
            format->dataType = setting.value;
        else if (setting.key == "INDEL")
            format->gap = DeclaredCharacter(setting);
        else if (setting.key == "MISSING")
            format->missing = DeclaredCharacter(setting);
        else if (setting.key == "IDENTICAL")
            format->match = DeclaredCharacter(setting);
    }
}

// The command that begins at line[start] (a !), read on over the lines
// that follow up to its ;. A !Format command's settings go into format.
void ReadCommand(TextStream* in, std::string line, size_t start, int* commentDepth, MegaFormat* format) {
    std::string command = line.substr(start + 1);
    while (command.find(';') == std::string::npos) {
        if (!ReadLineOutsideComments(in, &line, commentDepth)) RefuseReading("a MEGA command is not closed");
        command += ' ';
        command += line;
    }
    command.erase(command.find(';'));
    size_t nameEnd = 0;
    while (nameEnd < command.size() && !IsLineBlank((unsigned char)command[nameEnd])) nameEnd++;
    std::string name = command.substr(0, nameEnd);
    for (char& ch : name) ch = (char)ToUpper((unsigned char)ch);
    if (name == "FORMAT") ReadMegaFormat(command.substr(nameEnd), format);
}

// The codes of text, blanks left out, appended to row; a row past the
// limit of sites ends the run before it grows further.
void AddCodes(MegaRow* row, const std::string& text, size_t from, long long rows) {
    for (size_t i = from; i < text.size(); i++)
        if (!IsLineBlank((unsigned char)text[i])) row->codes.push_back(text[i]);
    if ((long long)row->codes.size() > MAX_SITES) CheckAlignmentLimits(rows, (long long)row->codes.size());
}

}  // namespace

SequenceRecord* ReadMega(TextStream* in) {
    // The start of the first line tells a MEGA file.
    char first[64];
    if (TextReadLineStart(in, first, sizeof first) < 0 || !IsMegaFirstLine(first)) RefuseReading("not a MEGA file");
    std::string line;
    int commentDepth = 0;

    MegaFormat format;
    std::vector<MegaRow> rows;
    std::unordered_map<std::string, long long> rowOfName;
    long long current = -1;  // the row that a line without a name continues
    while (ReadLineOutsideComments(in, &line, &commentDepth)) {
        size_t start = FirstFilled(line);
        if (start == line.size()) continue;
        if (line[start] == '!') {
            ReadCommand(in, line, start, &commentDepth, &format);
            continue;
        }
        if (rows.empty() && IsTitleLine(line, start)) continue;
        if (line[start] != '#') {
            if (current < 0) RefuseReading("MEGA codes before the first name");
            AddCodes(&rows[(size_t)current], line, start, (long long)rows.size());
            continue;
        }
        size_t nameEnd = start + 1;
        while (nameEnd < line.size() && !IsLineBlank((unsigned char)line[nameEnd])) nameEnd++;
        std::string name = line.substr(start + 1, nameEnd - start - 1);
        if (name.empty()) RefuseReading("a MEGA row without a name");
        // A name seen before begins that row's next block.
        auto known = rowOfName.find(name);
        if (known != rowOfName.end()) {
            current = known->second;
        } else {
            if ((long long)rows.size() >= MAX_TAXA) CheckAlignmentLimits((long long)rows.size() + 1, 0);
            current = (long long)rows.size();
            rowOfName[name] = current;
            rows.push_back({name, std::string()});
        }
        AddCodes(&rows[(size_t)current], line, nameEnd, (long long)rows.size());
    }
    if (rows.empty()) RefuseReading("a MEGA file without rows");
    long long nsites = (long long)rows[0].codes.size();
    CheckAlignmentLimits((long long)rows.size(), nsites);
    if (nsites == 0) RefuseReading("MEGA rows without codes");
    for (size_t r = 1; r < rows.size(); r++)
        if ((long long)rows[r].codes.size() != nsites) RefuseUnaligned((long long)r + 1, (long long)rows[r].codes.size(), nsites);

    SequenceRecord* alignment = AllocateReadAlignment((int)rows.size(), (int)nsites);
    RefusalGuard guard = {alignment};
    alignment->declared = DeclareCodes(format.dataType, 0, format.missing, format.gap, format.match);
    for (size_t r = 0; r < rows.size(); r++) {
        StoreName(alignment, (int)r, rows[r].name.data(), rows[r].name.size());
        StoreRowCodes(alignment, (int)r, 0, rows[r].codes.data(), rows[r].codes.size());
    }
    guard.alignment = nullptr;
    return alignment;
}
