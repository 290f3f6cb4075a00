// Decimal numbers written as printf's "%d" writes them, for lists of
// millions of numbers, where reading the format would take most of the
// time.
#ifndef TARVELLO_DECIMAL_TEXT_H
#define TARVELLO_DECIMAL_TEXT_H

// The most characters PutDecimal writes: a sign and ten digits.
const int LONGEST_DECIMAL = 11;

// Writes value at `at`, as "%d" would, with no terminating '\0'; returns
// the end of what was written.
inline char* PutDecimal(char* at, int value) {
    unsigned magnitude = value < 0 ? 0u - (unsigned)value : (unsigned)value;
    if (value < 0) *at++ = '-';
    char digits[LONGEST_DECIMAL];
    int count = 0;
    do {
        digits[count++] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) *at++ = digits[--count];
    return at;
}

#endif
