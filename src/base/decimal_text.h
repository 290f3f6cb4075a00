// Decimal numbers written as printf's "%d" writes them, for lists of
// millions of numbers, where reading the format would take most of the
// time.
#ifndef TARVELLO_DECIMAL_TEXT_H
#define TARVELLO_DECIMAL_TEXT_H

#include <cstring>

// The most characters PutDecimal writes: a sign and ten digits.
const int LONGEST_DECIMAL = 11;

// "00" "01" ... "99": two digits a step.
constexpr char DECIMAL_PAIRS[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes value at `at`, as "%d" would, with no terminating '\0'; returns
// the end of what was written.
inline char* PutDecimal(char* at, int value) {
    unsigned magnitude = value < 0 ? 0u - (unsigned)value : (unsigned)value;
    if (value < 0) *at++ = '-';
    char digits[LONGEST_DECIMAL];
    char* const end = digits + LONGEST_DECIMAL;
    char* first = end;
    while (magnitude >= 100) {
        first -= 2;
        memcpy(first, DECIMAL_PAIRS + 2 * (magnitude % 100), 2);
        magnitude /= 100;
    }
    if (magnitude >= 10) {
        first -= 2;
        memcpy(first, DECIMAL_PAIRS + 2 * magnitude, 2);
    } else {
        *--first = (char)('0' + magnitude);
    }
    memcpy(at, first, (size_t)(end - first));
    return at + (end - first);
}

#endif
