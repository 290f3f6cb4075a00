/*
 * Turns the text tables of end-to-end cases into CaseRow records and collects messages about the
 * lines that do not parse. ReadCaseTables sorts the table paths and hands them one by one to
 * ReadOneTable, which splits a line at '|', checks its name and input, splits its arguments and
 * applies its notes in that order. The first problem ends the work on a line: it goes to problems
 * with its file and line number, and the row is left out of cases. Names are compared for
 * duplicates only after the last table is read, because they must differ across tables as well.
 */
#include "case_table.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace fs = std::filesystem;

namespace {

// Drops '\r' as well, so a table with CRLF line ends reads the same as one with plain line ends.
std::string Trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return "";
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// Gives one field more than there are bars, empty ones included: "a||b" gives "a", "" and "b".
// Quotes are not looked at here, so a '|' inside quotes still divides the field.
std::vector<std::string> SplitFields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t bar = line.find('|', start);
        fields.push_back(Trim(line.substr(start, bar == std::string::npos ? std::string::npos : bar - start)));
        if (bar == std::string::npos) return fields;
        start = bar + 1;
    }
}

bool IsCaseName(const std::string& name) {
    // all_of is true for an empty range, so the empty name has to be refused first.
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

// Applies one note field to the case; returns an empty text or the problem.
std::string ApplyNote(const std::string& note, CaseRow* testCase) {
    // Only the first colon divides, so a value may hold more of them: "error: a: b" gives the key
    // "error" and the value "a: b".
    size_t colon = note.find(':');
    if (colon == std::string::npos) return "note without ':': " + note;
    std::string key = Trim(note.substr(0, colon));
    std::string value = Trim(note.substr(colon + 1));
    const std::set<std::string> hapsSetups = {"directory",   "/dev/full",     "/dev/null", "missing-folder",
                                              "stale",       "link-to-old",   "dangling-link", "hard-link",
                                              "link-to-input", "hard-link-to-input"};
    // "file NAME": a plain name or path in the scratch folder.
    const bool folderFile = value.rfind("file ", 0) == 0 && value.size() > 5 && value[5] != '/' &&
                            value.find("..") == std::string::npos;
    // Each branch tests key and value together, so a known key with a value it does not take falls
    // through to "unknown note". A repeated stdout note replaces the earlier one, while folder,
    // link and copy notes add up.
    if (key == "stdout" &&
        (value == "/dev/full" || value == "/dev/null" || value == "closed-pipe" || value == "haps" || folderFile)) {
        testCase->stdoutTo = value;
    } else if (key == "stderr" && (value == "closed-pipe" || value == "haps" || folderFile)) {
        testCase->stderrTo = value;
    } else if (key == "input" && value == "pipe") {
        testCase->inputThroughPipe = true;
    } else if (key == "haps" && hapsSetups.count(value) > 0) {
        testCase->hapsSetup = value;
    } else if (key == "file-size-limit" && !value.empty() &&
               value.find_first_not_of("0123456789") == std::string::npos) {
        // The value holds digits only, so no sign reaches stol. A limit of 0 is accepted and
        // equals the default, no limit.
        testCase->fileSizeLimit = std::stol(value);
    } else if (key == "error" && !value.empty()) {
        testCase->expectedError = value;
    } else if (key == "folder" && !value.empty() && value.find("..") == std::string::npos) {
        testCase->folders.push_back(value);
    } else if (key == "link" && value.find(' ') != std::string::npos && value.find("..") == std::string::npos) {
        // The first blank ends the link's name and the rest is its target: "a b c" links a to "b
        // c". The value is already trimmed, so neither part is empty.
        size_t blank = value.find(' ');
        testCase->links.push_back({value.substr(0, blank), Trim(value.substr(blank + 1))});
    } else if (key == "copy" && !value.empty() && value.find("..") == std::string::npos) {
        testCase->copies.push_back(value);
    } else if (key == "twin" && !value.empty()) {
        testCase->twinFixture = value;
    } else {
        return "unknown note: " + note;
    }
    return "";
}

std::string CheckInput(const std::string& input) {
    if (input.empty()) return "no input field";
    if (input[0] != '@') return "";
    if (input == "@none" || input == "@missing" || input == "@directory") return "";
    // Only the keyword is checked here, not what follows it. The field arrives trimmed, so a bare
    // "@generate" has lost its blank and is refused below.
    if (input.rfind("@generate ", 0) == 0 || input.rfind("@haps-of ", 0) == 0) return "";
    if (input.rfind("@link-to ", 0) == 0 && input.size() > 9) return "";
    return "unknown input: " + input;
}

void ReadOneTable(const fs::path& path, CaseTable* table) {
    std::ifstream file(path);
    std::string line;
    int lineNumber = 0;
    while (std::getline(file, line)) {
        lineNumber++;
        std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#') continue;
        std::string where = path.filename().string() + ":" + std::to_string(lineNumber);
        std::vector<std::string> fields = SplitFields(line);
        CaseRow testCase;
        testCase.table = path.stem().string();
        testCase.where = where;
        std::string problem;
        // The steps that follow run only while problem is empty, which keeps fields[0] to
        // fields[2] from being read on a short line.
        if (fields.size() < 3) problem = "needs at least 'name | input | arguments'";
        if (problem.empty()) {
            testCase.name = fields[0];
            testCase.input = fields[1];
            if (!IsCaseName(testCase.name)) problem = "bad case name '" + testCase.name + "'";
        }
        if (problem.empty()) problem = CheckInput(testCase.input);
        if (problem.empty() && !SplitArguments(fields[2], &testCase.arguments)) problem = "unclosed quote";
        for (size_t i = 3; problem.empty() && i < fields.size(); i++) problem = ApplyNote(fields[i], &testCase);
        // input[0] exists here, because CheckInput has already refused an empty input.
        if (problem.empty() && testCase.inputThroughPipe && testCase.input[0] == '@')
            problem = "input: pipe needs a fixture as the input";
        if (problem.empty() && testCase.stdoutTo.rfind("file ", 0) == 0 && testCase.stderrTo.rfind("file ", 0) == 0)
            problem = "stdout: file and stderr: file cannot both be used";
        if (problem.empty()) {
            table->cases.push_back(testCase);
        } else {
            table->problems.push_back(where + ": " + problem);
        }
    }
}

}  // namespace

// Quotes may open and close inside a word, and the pieces join: a"b c"d is the one word "ab cd",
// and "" alone gives an empty word. Words are appended, so those before an unclosed quote stay in
// the vector when false is returned.
bool SplitArguments(const std::string& field, std::vector<std::string>* words) {
    size_t i = 0;
    while (i < field.size()) {
        if (field[i] == ' ' || field[i] == '\t') {
            i++;
            continue;
        }
        std::string word;
        while (i < field.size() && field[i] != ' ' && field[i] != '\t') {
            if (field[i] == '"') {
                size_t close = field.find('"', i + 1);
                if (close == std::string::npos) return false;
                word += field.substr(i + 1, close - i - 1);
                i = close + 1;
            } else {
                word += field[i++];
            }
        }
        words->push_back(word);
    }
    return true;
}

CaseTable ReadCaseTables(const std::string& folder) {
    std::vector<fs::path> paths;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".cases") paths.push_back(entry.path());
    // A directory iterator gives its entries in no set order; sorting keeps the order of cases and
    // messages the same from run to run.
    std::sort(paths.begin(), paths.end());

    CaseTable table;
    for (const fs::path& path : paths) ReadOneTable(path, &table);

    // The second row with a name is reported but stays in cases. Rows refused earlier are not
    // there, so their names do not count as used.
    std::set<std::string> seen;
    for (const CaseRow& testCase : table.cases)
        if (!seen.insert(testCase.name).second) table.problems.push_back(testCase.where + ": case name used twice: " + testCase.name);
    return table;
}
