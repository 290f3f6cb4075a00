// What the readings of FASTA, Clustal, MEGA and the PHYLIP dialects share
// (the readings themselves are declared in readings.h): the characters a
// row may hold, the name rules and the refusal of unaligned rows. Private
// to the input subsystem.
//
// Each reading takes the whole file or refuses it (RefuseReading); it
// never guesses: a layout that leaves codes over, or a row that is short,
// is a refusal, and the dispatcher then tries the next reading.
#ifndef TARVELLO_INPUT_DIALECT_ROWS_H
#define TARVELLO_INPUT_DIALECT_ROWS_H

#include "input/site_codes.h"

#include <cstddef>
#include <string>

struct SequenceRecord;
struct TextStream;

// unread_formats.cpp: when refusal is the PHYLIP reader's "not a valid
// Phylip file" and the first line names a format that is not read
// (Stockholm, GenBank, EMBL), ends the run with a message naming it.
void RefuseNamedFormat(TextStream* in, const std::string& refusal);

// Reads lines until one holds something besides white space. Returns 0
// when the input ends first.
int ReadFilledLine(TextStream* in, std::string* line);

// What a row holds besides white space: a letter (ASCII), -, ? or . ; the
// site-code rule then decides what each one stores (site_codes.h).
inline int IsRowCode(int ch) { return (unsigned)ch < 256u && SITE_CODES.code[ch].inRow != 0; }

// The number of bytes at the start of bytes (at most count) that IsRowCode
// takes, sixteen at a time.
size_t RowCodeRunLength(const unsigned char* bytes, size_t count);

// 1 when text holds white space only (or nothing).
int IsBlankText(const char* text, size_t length);

// The number of codes in text, white space passed over; -1 when text holds
// a character that is neither a code nor white space.
long long CountRowCodes(const char* text, size_t length);

// Stores the codes of text (checked with CountRowCodes) into the taxon's
// row from site position on, by the site-code rule.
void StoreRowCodes(SequenceRecord* alignment, int taxon, long long position, const char* text, size_t length);

// The taxon's name is text, cut by the name rule (input.h).
void StoreName(SequenceRecord* alignment, int taxon, const char* text, size_t length);

// The name is the first word of line, as the PHYLIP reader takes a name
// and FASTA the name after the >. Returns where the word ends.
size_t StoreFirstWordName(SequenceRecord* alignment, int taxon, const std::string& line);

// A number of decimal digits that ends text (white space after it allowed)
// and stands after white space: returns where its digits begin and sets
// value (capped at a billion). Returns length when text ends otherwise.
size_t TrailingNumberStart(const char* text, size_t length, long long* value);

// The value of length decimal digits, capped at a billion: more than any
// count or position a reading compares it with.
long long CappedNumber(const char* digits, size_t length);

// The bytes EF BB BF of a UTF-8 byte-order mark at the start of line are
// dropped.
void DropByteOrderMark(std::string* line);

// Ends the run's reading: the rows of a FASTA or Clustal file differ in
// length, sequence (counted from 1) being the first that differs from
// sequence 1.
[[noreturn]] void RefuseUnaligned(long long sequence, long long sites, long long firstSites);

#endif
