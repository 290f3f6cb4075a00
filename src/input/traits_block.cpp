// --groups-from-traits: the groups from the input's NEXUS TRAITS block, read
// by a second pass over the input file once the options are known.
//
//   Begin Traits;
//   Dimensions NTraits=K;
//   Format labels=yes|no missing=? separator=Comma|Spaces|Tab;
//   TraitLabels L1 ... LK;
//   Matrix
//   [name] c1 ... cK      one row a line: with labels=no in the order of the taxa
//   ;
//   End;
//
// A sequence's group is the trait of its largest count, the first on ties.
#include "input/group_reading.h"
#include "input/input.h"
#include "base/run_state.h"
#include "base/text_stream.h"

#include <fcntl.h>
#include <string_view>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const WHERE = "TRAITS block";
// A count has at most this many digits, so that it fits an int.
const size_t MAX_COUNT_DIGITS = 9;

std::string Lower(std::string text) {
    for (char& c : text) c = (char)(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// 1 when word is lower (in lower case) in either case; no copy of a long
// word (a row of the alignment) is made.
int IsWord(std::string_view word, const char* lower) {
    size_t i = 0;
    for (; lower[i] != '\0'; i++)
        if (i >= word.size() || (word[i] >= 'A' && word[i] <= 'Z' ? word[i] - 'A' + 'a' : word[i]) != lower[i]) return 0;
    return i == word.size();
}

[[noreturn]] void Refuse(const char* message) { PrintError(message); }

[[noreturn]] void RefuseLine(int line, const char* what) {
    snprintf(messageBuffer, sizeof messageBuffer, "%s line %d: %s", WHERE, line, what);
    PrintError(messageBuffer);
}

// The NEXUS words of the text: ; = and , alone, a quoted word (' ... ' with
// '' for one quote) or a run of other characters; comments in [ ] and
// white space between them are passed over.
struct Scanner {
    std::string_view text;
    size_t at;
    int line;
};

// Passes over the comment that opens at the scanner, up to and including
// its ]; an unclosed comment runs to the end of the text.
void SkipComment(Scanner* s) {
    const std::string_view text = s->text;
    size_t close = text.find(']', s->at);
    size_t end = close == std::string::npos ? text.size() : close + 1;
    for (size_t i = s->at; i < end; i++) s->line += text[i] == '\n';
    s->at = end;
}

void SkipSpaceAndComments(Scanner* s) {
    const std::string_view text = s->text;
    while (s->at < text.size()) {
        char c = text[s->at];
        if (c == '[') {
            SkipComment(s);
        } else if (IsWhiteSpace((unsigned char)c)) {
            s->line += c == '\n';
            s->at++;
        } else {
            return;
        }
    }
}

int IsPunctuation(char c) { return c == ';' || c == '=' || c == ','; }

// The characters that end a word, looked up in a table: the second pass
// passes over the whole alignment word by word.
struct WordEnds {
    unsigned char ends[256];
    WordEnds() {
        for (int c = 0; c < 256; c++) ends[c] = IsWhiteSpace(c) || IsPunctuation((char)c) || c == '[' || c == '\'';
    }
};

inline int EndsWord(unsigned char c) {
    static const WordEnds table;
    return table.ends[c];
}

// Reads a quoted word from its opening quote on; returns it unquoted.
std::string QuotedWord(Scanner* s) {
    const std::string_view text = s->text;
    std::string word;
    s->at++;
    while (s->at < text.size()) {
        char c = text[s->at++];
        if (c == '\'') {
            if (s->at < text.size() && text[s->at] == '\'') {
                word += '\'';
                s->at++;
                continue;
            }
            return word;
        }
        s->line += c == '\n';
        word += c;
    }
    return word;
}

// The next word as it stands in the text (a quoted word with its quotes),
// or 0 at the end of the text.
int NextRawWord(Scanner* s, std::string_view* raw) {
    SkipSpaceAndComments(s);
    const std::string_view text = s->text;
    if (s->at >= text.size()) return 0;
    const size_t begin = s->at;
    char c = text[s->at];
    if (IsPunctuation(c)) {
        s->at++;
    } else if (c == '\'') {
        QuotedWord(s);
    } else {
        while (s->at < text.size() && !EndsWord((unsigned char)text[s->at])) s->at++;
    }
    *raw = text.substr(begin, s->at - begin);
    return 1;
}

// The next word, a quoted one without its quotes, or 0 at the end.
int NextWord(Scanner* s, std::string* word) {
    std::string_view raw;
    if (!NextRawWord(s, &raw)) return 0;
    if (raw[0] == '\'') {
        Scanner quoted = {raw, 0, 0};
        *word = QuotedWord(&quoted);
    } else {
        *word = std::string(raw);
    }
    return 1;
}

// The words up to the command's ';'.
std::vector<std::string> CommandWords(Scanner* s) {
    std::vector<std::string> words;
    std::string word;
    for (;;) {
        if (!NextWord(s, &word)) Refuse("the TRAITS block ends before its End");
        if (word == ";") return words;
        words.push_back(word);
    }
}

// key=value pairs of a command; a word without '=' is a key alone.
std::vector<std::pair<std::string, std::string>> Settings(const std::vector<std::string>& words) {
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i < words.size(); i++) {
        if (i + 2 < words.size() && words[i + 1] == "=") {
            pairs.push_back({Lower(words[i]), words[i + 2]});
            i += 2;
        } else {
            pairs.push_back({Lower(words[i]), ""});
        }
    }
    return pairs;
}

struct MatrixRow {
    int line;
    std::string text;  // comments removed; a quoted label kept with its quotes
};

// The rows of the matrix, one a line, up to its ';'.
std::vector<MatrixRow> MatrixRows(Scanner* s) {
    const std::string_view text = s->text;
    std::vector<MatrixRow> rows;
    MatrixRow row = {s->line, ""};
    while (s->at < text.size()) {
        char c = text[s->at];
        if (c == '[') {
            SkipComment(s);
            row.text += ' ';
            continue;
        }
        if (c == '\'') {
            size_t begin = s->at;
            QuotedWord(s);
            row.text += text.substr(begin, s->at - begin);
            continue;
        }
        s->at++;
        if (c == '\n' || c == ';') {
            if (!TrimField(row.text).empty()) rows.push_back(row);
            if (c == ';') return rows;
            s->line++;
            row = {s->line, ""};
            continue;
        }
        row.text += c;
    }
    Refuse("the TRAITS block ends before its End");
}

struct TraitsBlock {
    int numTraits = 0;
    int labels = 0;  // labels=yes
    std::string missing = "?";
    char separator = ' ';  // ' ' Spaces, ',' Comma, '\t' Tab
    std::vector<std::string> traitLabels;
    int hasTraitLabels = 0;
    int hasMatrix = 0;
    std::vector<MatrixRow> rows;
};

void ReadDimensions(const std::vector<std::string>& words, TraitsBlock* block) {
    for (const auto& [key, value] : Settings(words)) {
        if (key != "ntraits") continue;
        if (value.empty() || value.size() > 6 || value.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(value) < 1)
            Refuse("the TRAITS block has a bad NTraits");
        block->numTraits = std::stoi(value);
    }
}

[[noreturn]] void RefuseFormat(const std::string& key) {
    snprintf(messageBuffer, sizeof messageBuffer, "the TRAITS block has a bad Format %.*s", MESSAGE_NAME_LENGTH,
             key.c_str());
    PrintError(messageBuffer);
}

void ReadFormat(const std::vector<std::string>& words, TraitsBlock* block) {
    for (const auto& [key, value] : Settings(words)) {
        const std::string lower = Lower(value);
        if (key == "labels") {
            if (lower != "yes" && lower != "no") RefuseFormat(key);
            block->labels = lower == "yes";
        } else if (key == "missing") {
            if (value.size() != 1) RefuseFormat(key);
            block->missing = value;
        } else if (key == "separator") {
            if (lower == "comma")
                block->separator = ',';
            else if (lower == "spaces")
                block->separator = ' ';
            else if (lower == "tab")
                block->separator = '\t';
            else
                RefuseFormat(key);
        }
    }
}

// Reads the block from after its "Begin Traits;" to its End.
void ReadBlock(Scanner* s, TraitsBlock* block) {
    std::string word;
    for (;;) {
        if (!NextWord(s, &word)) Refuse("the TRAITS block ends before its End");
        const std::string command = Lower(word);
        if (command == ";") continue;
        if (command == "end" || command == "endblock") return;
        if (command == "matrix") {
            if (block->numTraits == 0) Refuse("the TRAITS block has no NTraits before its Matrix");
            block->rows = MatrixRows(s);
            block->hasMatrix = 1;
            continue;
        }
        std::vector<std::string> words = CommandWords(s);
        if (command == "dimensions") {
            ReadDimensions(words, block);
        } else if (command == "format") {
            ReadFormat(words, block);
        } else if (command == "traitlabels") {
            block->traitLabels = words;
            block->hasTraitLabels = 1;
        }
    }
}

// Splits the counts of a row (after its label) at the block's separator.
std::vector<std::string> CountFields(const std::string& counts, char separator) {
    std::vector<std::string> fields;
    std::string rest = TrimField(counts);
    if (separator == ' ') {
        size_t at = 0;
        while (at < rest.size()) {
            size_t begin = rest.find_first_not_of(" \t\r\v\f", at);
            if (begin == std::string::npos) break;
            size_t end = rest.find_first_of(" \t\r\v\f", begin);
            if (end == std::string::npos) end = rest.size();
            fields.push_back(rest.substr(begin, end - begin));
            at = end;
        }
        return fields;
    }
    if (separator == ',' && !rest.empty() && rest[0] == ',') rest = TrimField(rest.substr(1));
    if (rest.empty()) return fields;
    size_t begin = 0;
    for (;;) {
        size_t end = rest.find(separator, begin);
        fields.push_back(TrimField(rest.substr(begin, end == std::string::npos ? std::string::npos : end - begin)));
        if (end == std::string::npos) return fields;
        begin = end + 1;
    }
}

// The label at the start of a row: a quoted word, or the characters up to
// white space (or a comma, in a comma-separated block). Returns the rest.
std::string TakeLabel(const std::string& row, char separator, std::string* label) {
    std::string text = TrimField(row);
    if (!text.empty() && text[0] == '\'') {
        Scanner s = {text, 0, 0};
        *label = QuotedWord(&s);
        return text.substr(s.at);
    }
    size_t end = 0;
    while (end < text.size() && !IsWhiteSpace((unsigned char)text[end]) && !(separator == ',' && text[end] == ','))
        end++;
    *label = text.substr(0, end);
    return text.substr(end);
}

// The trait of the row's largest count, the first on ties.
int LargestTrait(const MatrixRow& row, const std::string& counts, const TraitsBlock& block) {
    std::vector<std::string> fields = CountFields(counts, block.separator);
    if ((int)fields.size() != block.numTraits) {
        snprintf(messageBuffer, sizeof messageBuffer, "%s line %d: %d counts for NTraits=%d", WHERE, row.line,
                 (int)fields.size(), block.numTraits);
        PrintError(messageBuffer);
    }
    int best = -1;
    long bestCount = 0;
    for (int k = 0; k < block.numTraits; k++) {
        const std::string& field = fields[k];
        if (field == block.missing) continue;
        if (field.empty() || field.size() > MAX_COUNT_DIGITS || field.find_first_not_of("0123456789") != std::string::npos)
            RefuseLine(row.line, "a count is not a number");
        long count = std::stol(field);
        if (count > bestCount) {
            best = k;
            bestCount = count;
        }
    }
    if (best < 0) RefuseLine(row.line, "no count above 0");
    return best;
}

}  // namespace

void TraitsGroupsFromText(std::string_view text, GroupAssignment* assignment) {
    Scanner s = {text, 0, 1};
    std::string_view word;
    int found = 0;
    while (!found && NextRawWord(&s, &word)) {
        if (!IsWord(word, "begin")) continue;
        Scanner after = s;
        std::string_view name, end;
        if (NextRawWord(&after, &name) && IsWord(name, "traits") && NextRawWord(&after, &end) && end == ";") {
            s.at = after.at;
            s.line = after.line;
            found = 1;
        }
    }
    if (!found) Refuse("the input has no TRAITS block");

    TraitsBlock block;
    ReadBlock(&s, &block);
    if (!block.hasMatrix) Refuse("the TRAITS block has no Matrix");
    if (!block.hasTraitLabels) Refuse("the TRAITS block has no TraitLabels");
    if ((int)block.traitLabels.size() != block.numTraits) {
        snprintf(messageBuffer, sizeof messageBuffer, "the TRAITS block has %d TraitLabels for NTraits=%d",
                 (int)block.traitLabels.size(), block.numTraits);
        PrintError(messageBuffer);
    }
    for (size_t k = 0; k < block.traitLabels.size(); k++)
        for (size_t j = 0; j < k; j++)
            if (block.traitLabels[j] == block.traitLabels[k]) {
                snprintf(messageBuffer, sizeof messageBuffer, "the TRAITS block has the trait %.*s twice",
                         MESSAGE_NAME_LENGTH, block.traitLabels[k].c_str());
                PrintError(messageBuffer);
            }
    assignment->order = block.traitLabels;
    assignment->lacking = "no row in TRAITS block for";

    if (!block.labels) {
        if ((int)block.rows.size() != run.ntaxa) {
            snprintf(messageBuffer, sizeof messageBuffer, "the TRAITS block has %d rows for %d sequences",
                     (int)block.rows.size(), run.ntaxa);
            PrintError(messageBuffer);
        }
        for (int t = 0; t < run.ntaxa; t++) {
            const MatrixRow& row = block.rows[(size_t)t];
            assignment->group[(size_t)t] = block.traitLabels[(size_t)LargestTrait(row, row.text, block)];
            assignment->assigned[(size_t)t] = 1;
        }
        return;
    }
    SequenceNames names;
    IndexSequenceNames(&names);
    for (const MatrixRow& row : block.rows) {
        std::string label;
        std::string counts = TakeLabel(row.text, block.separator, &label);
        const std::string& group = block.traitLabels[(size_t)LargestTrait(row, counts, block)];
        AssignByName(names, label, group, WHERE, row.line, assignment);
    }
}

void ReadTraitsGroups(GroupAssignment* assignment) {
    // The input is read a second time, from its first byte: only a file can.
    if (!S_ISREG(run.inputStatus.st_mode)) Refuse("the TRAITS block cannot be read from a pipe");
    int fd = open(run.infile, O_RDONLY);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0 || status.st_dev != run.inputStatus.st_dev ||
        status.st_ino != run.inputStatus.st_ino)
        Refuse("cannot read input file");
    // Mapped, as the first reading maps it: no copy of a large alignment.
    const size_t length = (size_t)status.st_size;
    void* bytes = length > 0 ? mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0) : nullptr;
    if (length > 0 && bytes == MAP_FAILED) Refuse("cannot read input file");
    close(fd);
    TraitsGroupsFromText(std::string_view((const char*)bytes, length), assignment);
    if (length > 0) munmap(bytes, length);
}
