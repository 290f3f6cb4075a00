// Text for XML: a file name may hold any bytes, and none of them may break
// the document.
#include "output/network_drawing.h"

namespace {

const char* const REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD

bool IsContinuation(unsigned char byte) { return byte >= 0x80 && byte <= 0xBF; }

}  // namespace

int Utf8SequenceLength(const unsigned char* s) {
    const unsigned char lead = s[0];
    if (lead >= 0xC2 && lead <= 0xDF) return IsContinuation(s[1]) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        return s[1] >= low && s[1] <= high && IsContinuation(s[2]) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        const unsigned char low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        return s[1] >= low && s[1] <= high && IsContinuation(s[2]) && IsContinuation(s[3]) ? 4 : 0;
    }
    return 0;
}

namespace {

// What stands for an ASCII byte in XML text: an entity for the five
// markup characters, the replacement character for a control character
// (none is allowed in XML 1.0 text), null for any other byte.
const char* EntityOf(unsigned char byte) {
    static const char* const entities[][2] = {
        {"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}, {"\"", "&quot;"}, {"'", "&apos;"}};
    for (const auto& entry : entities)
        if (byte == (unsigned char)entry[0][0]) return entry[1];
    return byte < 0x20 ? REPLACEMENT : nullptr;
}

}  // namespace

void WriteXmlText(FILE* file, const char* text) {
    const unsigned char* s = (const unsigned char*)text;
    while (*s != 0) {
        const unsigned char byte = *s;
        if (byte < 0x80) {
            const char* entity = EntityOf(byte);
            if (entity != nullptr)
                fputs(entity, file);
            else
                fputc(byte, file);
            s++;
            continue;
        }
        const int length = Utf8SequenceLength(s);
        // U+FFFE and U+FFFF are not XML characters either.
        const bool noncharacter = length == 3 && s[0] == 0xEF && s[1] == 0xBF && s[2] >= 0xBE;
        if (length == 0 || noncharacter) {
            fputs(REPLACEMENT, file);
            s += length == 0 ? 1 : length;
        } else {
            fwrite(s, 1, (size_t)length, file);
            s += length;
        }
    }
}
