/*
 * Prepares captured program output for comparison and words the first mismatch. MaskReport works
 * on whole lines, found by their position and the form of the date, while MaskDiagnostics replaces
 * numbers found by the text around them. Anything that lacks the expected form is left as it
 * stands, so that a change of format still shows up as a difference. Splitting and joining lines
 * are exact inverses, so masking alters nothing else.
 */
#include "output_masks.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace {

// A closing newline yields a last empty line: "a\nb\n" gives "a", "b" and "". Empty text gives one
// empty line.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); i++) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

bool FitsPattern(const std::string& text, const std::string& pattern) {
    // 'A' an upper-case letter, 'a' a lower-case one, '9' a digit, '_' a digit
    // or a blank (the day of the month), anything else itself.
    if (text.size() != pattern.size()) return false;
    for (size_t i = 0; i < text.size(); i++) {
        // The character tests of cctype are undefined for negative values, which a plain char may
        // hold.
        unsigned char c = (unsigned char)text[i];
        switch (pattern[i]) {
            case 'A': if (!isupper(c)) return false; break;
            case 'a': if (!islower(c)) return false; break;
            case '9': if (!isdigit(c)) return false; break;
            case '_': if (!isdigit(c) && c != ' ') return false; break;
            default: if (c != (unsigned char)pattern[i]) return false;
        }
    }
    return true;
}

// Replaces the number that stands between before and after, each time the
// three follow one another; the number must consist of the given characters.
std::string MaskNumber(const std::string& text, const std::string& before, const std::string& after,
                       const std::string& numberCharacters) {
    std::string result;
    size_t at = 0;
    for (;;) {
        size_t found = text.find(before, at);
        if (found == std::string::npos) break;
        size_t numberStart = found + before.size();
        size_t numberEnd = text.find_first_not_of(numberCharacters, numberStart);
        if (numberEnd == std::string::npos) numberEnd = text.size();
        // An empty number, or one not followed by the expected text, is copied unchanged.
        bool isNumber = numberEnd > numberStart && text.compare(numberEnd, after.size(), after) == 0;
        result += text.substr(at, numberStart - at);
        result += isNumber ? "X" : text.substr(numberStart, numberEnd - numberStart);
        // The search resumes before the text that follows the number, so its newline can also open
        // the next match.
        at = numberEnd;
    }
    return result + text.substr(at);
}

std::string Printable(const std::string& line) {
    std::string shown;
    for (unsigned char c : line) {
        // The backslash is escaped too, as \x5C, so that a literal \x0A in the output cannot be
        // taken for a newline byte.
        if (c >= 0x20 && c < 0x7f && c != '\\') {
            shown += (char)c;
        } else {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        }
    }
    return shown;
}

}  // namespace

std::string MaskReport(const std::string& stdoutText) {
    std::vector<std::string> lines = SplitLines(stdoutText);
    // The platform line follows the date line; an output without the date
    // (the command's help) is not a report and is compared whole.
    if (lines.size() > 3 && FitsPattern(lines[3], "Aaa Aaa _9 99:99:99 9999")) {
        // Lines are replaced, not removed, so line numbers in a reported difference still fit the
        // real output.
        lines[3] = "<date line>";
        if (lines.size() > 4) lines[4] = "<platform line>";
    }
    return JoinLines(lines);
}

std::string MaskDiagnostics(const std::string& stderrText) {
    std::string masked = MaskNumber(stderrText, "\nDynamic memory available = ", " Mbyte\n", "0123456789.");
    // Exponents and signs are allowed here, so a time such as 1e-05 is masked whole.
    return MaskNumber(masked, "\nTotal processing time : ", " seconds\n", "0123456789.eE+-");
}

std::string DescribeFirstDifference(const std::string& expected, const std::string& actual) {
    std::vector<std::string> want = SplitLines(expected);
    std::vector<std::string> got = SplitLines(actual);
    size_t line = 0;
    while (line < want.size() && line < got.size() && want[line] == got[line]) line++;
    std::string description = "first difference at line " + std::to_string(line + 1) + "\n";
    description += "  expected: " + (line < want.size() ? "\"" + Printable(want[line]) + "\"" : "<end>") + "\n";
    description += "  actual:   " + (line < got.size() ? "\"" + Printable(got[line]) + "\"" : "<end>") + "\n";
    return description;
}
