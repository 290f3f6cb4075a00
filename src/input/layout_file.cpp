// --layout=FILE: the positions the network page saves, read back so that a
// network arranged by hand keeps its arrangement in a later run:
//     {"haplotype": {"1": [120.5, 80], ...}, "vertex": {"m1": [200, 95.2]}}
// The reading takes exactly that form (JSON white space anywhere between
// tokens); anything else is a file it cannot read.
#include "input/input.h"
#include "input/side_file.h"
#include "base/run_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Far beyond any page the picture draws; keeps every sum of the layout
// within range.
const long long MOST_LAYOUT_TENTHS = 100000000;
const long long MOST_LAYOUT_BYTES = 64LL << 20;
// A name in a message is cut to this many characters, so that the message
// stays within 80.
const size_t MESSAGE_NAME_SIZE = 18;

const char* const LAYOUT_REFUSAL = "cannot read layout file";

[[noreturn]] void RefuseLayoutFile() { PrintError(LAYOUT_REFUSAL); }

struct Reader {
    const std::string& text;
    size_t at;
};

void SkipBlanks(Reader* in) {
    while (in->at < in->text.size() && strchr(" \t\r\n", in->text[in->at]) != nullptr) in->at++;
}

// The next token must be c.
void Expect(Reader* in, char c) {
    SkipBlanks(in);
    if (in->at >= in->text.size() || in->text[in->at] != c) RefuseLayoutFile();
    in->at++;
}

bool Peek(Reader* in, char c) {
    SkipBlanks(in);
    return in->at < in->text.size() && in->text[in->at] == c;
}

// A string without escapes: names and member names are plain ASCII.
std::string ReadString(Reader* in) {
    Expect(in, '"');
    const size_t end = in->text.find('"', in->at);
    if (end == std::string::npos) RefuseLayoutFile();
    std::string value = in->text.substr(in->at, end - in->at);
    for (char c : value)
        if (c == '\\' || (unsigned char)c < 0x20) RefuseLayoutFile();
    in->at = end + 1;
    return value;
}

// A JSON number without exponent, rounded to tenths half away from zero.
long long ReadTenths(Reader* in) {
    SkipBlanks(in);
    const std::string& t = in->text;
    size_t p = in->at;
    const bool negative = p < t.size() && t[p] == '-';
    if (negative) p++;
    const size_t digitsStart = p;
    long long whole = 0;
    while (p < t.size() && t[p] >= '0' && t[p] <= '9') {
        whole = whole * 10 + (t[p] - '0');
        if (whole > MOST_LAYOUT_TENTHS) RefuseLayoutFile();
        p++;
    }
    if (p == digitsStart || (t[digitsStart] == '0' && p - digitsStart > 1)) RefuseLayoutFile();
    long long tenths = whole * 10;
    if (p < t.size() && t[p] == '.') {
        p++;
        const size_t fractionStart = p;
        while (p < t.size() && t[p] >= '0' && t[p] <= '9') p++;
        if (p == fractionStart) RefuseLayoutFile();
        if (p - fractionStart >= 1) tenths += t[fractionStart] - '0';
        if (p - fractionStart >= 2 && t[fractionStart + 1] >= '5') tenths++;
    }
    if (p < t.size() && (t[p] == 'e' || t[p] == 'E')) RefuseLayoutFile();
    if (tenths > MOST_LAYOUT_TENTHS) RefuseLayoutFile();
    in->at = p;
    return negative ? -tenths : tenths;
}

// The number a name gives after its prefix: plain digits without a leading
// zero, or 0 when it is no such number.
int NameNumber(const std::string& name, size_t prefix) {
    if (name.size() <= prefix || name.size() - prefix > 6 || name[prefix] == '0') return 0;
    int number = 0;
    for (size_t k = prefix; k < name.size(); k++) {
        if (name[k] < '0' || name[k] > '9') return 0;
        number = number * 10 + (name[k] - '0');
    }
    return number;
}

char* KeptName(const std::string& name) {
    const std::string shown = name.substr(0, MESSAGE_NAME_SIZE);
    char* kept = AllocateCharVector((long long)shown.size() + 1, "layoutPins");
    memcpy(kept, shown.data(), shown.size());
    return kept;
}

// One member's object: name -> [x, y].
void ReadPositions(Reader* in, bool haplotypes, std::vector<LayoutPin>* pins, std::vector<std::string>* seen) {
    Expect(in, '{');
    if (Peek(in, '}')) {
        in->at++;
        return;
    }
    do {
        const std::string name = ReadString(in);
        Expect(in, ':');
        Expect(in, '[');
        const long long x = ReadTenths(in);
        Expect(in, ',');
        const long long y = ReadTenths(in);
        Expect(in, ']');
        const std::string key = (haplotypes ? "h" : "v") + name;
        for (const std::string& other : *seen)
            if (other == key) RefuseLayoutFile();
        seen->push_back(key);
        LayoutPin pin = {'h', 0, nullptr, x, y};
        if (haplotypes) {
            pin.number = NameNumber(name, 0);
        } else if (!name.empty() && (name[0] == 'm' || name[0] == 'i')) {
            pin.kind = name[0];
            pin.number = NameNumber(name, 1);
        } else {
            pin.kind = 'm';
        }
        pin.name = KeptName(name);
        pins->push_back(pin);
    } while (Peek(in, ',') && (in->at++, true));
    Expect(in, '}');
}

}  // namespace

void RefuseLayoutName(const char* kind, const char* name) {
    snprintf(messageBuffer, sizeof messageBuffer, "the layout file names %s %s, which this run does not have", kind,
             name);
    PrintError(messageBuffer);
}

void ReadLayoutFile(const char* path) {
    const std::string text =
        ReadWholeSideFile(path, LAYOUT_REFUSAL, MOST_LAYOUT_BYTES, &run.layoutFileStatus, &run.layoutFileRead);
    Reader in = {text, 0};
    std::vector<LayoutPin> pins;
    std::vector<std::string> seen, members;
    Expect(&in, '{');
    if (!Peek(&in, '}')) {
        do {
            const std::string member = ReadString(&in);
            if (member != "haplotype" && member != "vertex") RefuseLayoutFile();
            for (const std::string& other : members)
                if (other == member) RefuseLayoutFile();
            members.push_back(member);
            Expect(&in, ':');
            ReadPositions(&in, member == "haplotype", &pins, &seen);
        } while (Peek(&in, ',') && (in.at++, true));
    }
    Expect(&in, '}');
    SkipBlanks(&in);
    if (in.at != text.size()) RefuseLayoutFile();

    run.numLayoutPins = (int)pins.size();
    run.layoutPins = (LayoutPin*)AllocateCharVector((long long)(pins.size() + 1) * (long long)sizeof(LayoutPin),
                                                    "layoutPins");
    for (size_t k = 0; k < pins.size(); k++) run.layoutPins[k] = pins[k];
}
