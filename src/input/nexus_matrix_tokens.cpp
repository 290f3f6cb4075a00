// The name rule and the code rule of the NEXUS dialect readings: quoted
// names, state sets, and the site-code rule for everything else.
#include "input/input.h"
#include "input/nexus_reading.h"
#include "input/readings.h"
#include "base/text_stream.h"

namespace {

// A name as it is read: what the name rule keeps of it in record (when
// there is one), and its whole length, which is never read past
// MAX_READING_LINE characters.
struct NameReading {
    SequenceRecord* record;
    int stored;
    size_t length;
};

void StoreNameCharacter(NameReading* name, int ch) {
    if (name->record != nullptr) AddNameCharacter(name->record->name, &name->stored, ch);
    if (++name->length > MAX_READING_LINE) RefuseReading("a name longer than any line of an alignment");
}

void AddToValue(std::string* value, int ch) {
    if (value != nullptr) value->push_back((char)ch);
}

// Reads the rest of a quoted name, the opening ' already taken. Inside the
// quotes a [ is part of the name, not a comment.
void ReadQuotedName(TextStream* in, NameReading* name, std::string* value) {
    for (;;) {
        int ch = TextGetChar(in);
        if (ch == TEXT_EOF || IsLineEnd(ch)) RefuseReading("a quoted name is not closed on its line");
        StoreNameCharacter(name, ch);
        if (ch != '\'') {
            AddToValue(value, ch);
            continue;
        }
        int next = TextGetChar(in);
        if (next != '\'') {
            TextUngetChar(in, next);
            return;
        }
        StoreNameCharacter(name, next);
        AddToValue(value, '\'');
    }
}

enum QuotedWordState { BEFORE_WORD, INSIDE_QUOTES, QUOTE_INSIDE, NOT_QUOTED };

}  // namespace

void AdvanceCursor(MatrixCursor* cursor) { cursor->ch = GetCharSkippingComments(cursor->in); }

void ReadNexusName(MatrixCursor* cursor, SequenceRecord* record, std::string* value) {
    NameReading name = {record, 0, 0};
    if (value != nullptr) value->clear();
    if (cursor->ch != '\'') {
        while (cursor->ch != TEXT_EOF && !IsWhiteSpace(cursor->ch)) {
            StoreNameCharacter(&name, cursor->ch);
            AddToValue(value, cursor->ch == '_' ? ' ' : cursor->ch);
            AdvanceCursor(cursor);
        }
        return;
    }
    StoreNameCharacter(&name, '\'');
    ReadQuotedName(cursor->in, &name, value);
    if (record != nullptr) record->nameQuoted = 1;
    AdvanceCursor(cursor);
    if (cursor->ch != TEXT_EOF && !IsWhiteSpace(cursor->ch)) RefuseReading("a quoted name runs on into other text");
}

int IsSameNexusName(const std::string& value, const std::string& other) {
    if (value.size() != other.size()) return 0;
    for (size_t k = 0; k < value.size(); k++)
        if (ToUpper((unsigned char)value[k]) != ToUpper((unsigned char)other[k])) return 0;
    return 1;
}

void StoreNexusCode(MatrixCursor* cursor, SequenceRecord* alignment, int taxon, int* position) {
    int code = cursor->ch;
    if (code == '{' || code == '(') {
        int close = code == '{' ? '}' : ')';
        int symbols = 0;
        for (;;) {
            AdvanceCursor(cursor);
            int ch = cursor->ch;
            if (ch == close) break;
            if (ch == TEXT_EOF || IsLineEnd(ch) || ch == ';' || ch == '{' || ch == '(' || ch == '}' || ch == ')')
                RefuseReading("a state set is not closed on its line");
            if (!IsWhiteSpace(ch)) symbols++;
        }
        if (symbols == 0) RefuseReading("a state set is empty");
    } else if (code == '}' || code == ')') {
        RefuseReading("a state set is closed that was not opened");
    } else if (code == '\'') {
        // No code is a quote: this is a quoted name taken for codes.
        RefuseReading("a quote among the codes");
    }
    // A state set is stored through its opening bracket, a code the
    // site-code rule takes as ambiguous: ? with the ambiguous flag.
    StoreSiteCode(alignment, taxon, (*position)++, code);
    *position = StorePlainCodes(cursor->in, alignment, taxon, *position, alignment->nsites);
    AdvanceCursor(cursor);
}

void StartQuotedWordCheck(QuotedWordCheck* check) { check->state = BEFORE_WORD; }

void FeedQuotedWordCheck(QuotedWordCheck* check, int ch) {
    switch (check->state) {
        case BEFORE_WORD:
            check->state = ch == '\'' ? INSIDE_QUOTES : NOT_QUOTED;
            break;
        case INSIDE_QUOTES:
            if (ch == '\'') check->state = QUOTE_INSIDE;
            break;
        case QUOTE_INSIDE:
            // A second ' makes the pair that stands for one quote; anything
            // else follows a closing quote that was not the word's end.
            check->state = ch == '\'' ? INSIDE_QUOTES : NOT_QUOTED;
            break;
        default:
            break;
    }
}

// The word ended right after a closing quote.
int IsQuotedWord(const QuotedWordCheck* check) { return check->state == QUOTE_INSIDE; }
