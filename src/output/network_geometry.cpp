// Integer square root and fixed-point sine and cosine for the network
// layout: exact integer arithmetic, so every build draws the same picture.
#include "output/network_drawing.h"

namespace {

// Products of 30-fraction-bit values below 2 fit in 64 bits.
const int FRACTION_BITS = 30;
const long long FIXED_ONE = 1LL << FRACTION_BITS;
// pi / 2 with 30 fraction bits.
const long long HALF_PI = 1686629713LL;
const long long QUARTER_TURN = FULL_TURN / 4;
const long long EIGHTH_TURN = FULL_TURN / 8;

long long Multiply(long long x, long long y) { return (x * y) >> FRACTION_BITS; }

// Taylor series on [0, pi/4], every term kept positive so that only exact
// shifts of non-negative values occur; the first left-out term is below
// 4e-7, far under the 1/65536 the result keeps.
long long SineOfEighth(long long x) {
    const long long x2 = Multiply(x, x), x3 = Multiply(x2, x), x5 = Multiply(x3, x2), x7 = Multiply(x5, x2);
    return x - x3 / 6 + x5 / 120 - x7 / 5040;
}

long long CosineOfEighth(long long x) {
    const long long x2 = Multiply(x, x), x4 = Multiply(x2, x2), x6 = Multiply(x4, x2), x8 = Multiply(x4, x4);
    return FIXED_ONE - x2 / 2 + x4 / 24 - x6 / 720 + x8 / 40320;
}

// Sine of a in [0, QUARTER_TURN], with 30 fraction bits.
long long SineOfQuarter(long long a) {
    if (a <= EIGHTH_TURN) return SineOfEighth(a * HALF_PI / QUARTER_TURN);
    return CosineOfEighth((QUARTER_TURN - a) * HALF_PI / QUARTER_TURN);
}

// The sine of a in [0, 1] quarter turns (a fraction: numerator over
// denominator), with 30 fraction bits and two more terms than above: the
// ring of a dense network needs the places of circles far from its centre
// to a tenth of a pixel.
long long FineSineOfEighth(long long x) {
    const long long x2 = Multiply(x, x), x3 = Multiply(x2, x), x5 = Multiply(x3, x2), x7 = Multiply(x5, x2),
                    x9 = Multiply(x7, x2);
    return x - x3 / 6 + x5 / 120 - x7 / 5040 + x9 / 362880;
}

long long FineCosineOfEighth(long long x) {
    const long long x2 = Multiply(x, x), x4 = Multiply(x2, x2), x6 = Multiply(x4, x2), x8 = Multiply(x4, x4),
                    x10 = Multiply(x8, x2);
    return FIXED_ONE - x2 / 2 + x4 / 24 - x6 / 720 + x8 / 40320 - x10 / 3628800;
}

}  // namespace

long long FineTurnSine(long long numerator, long long denominator) {
    long long a = numerator % denominator;
    if (a < 0) a += denominator;
    // In quarter turns: the quadrant, and the part of a quarter within it.
    const long long quarters = 4 * a, quadrant = quarters / denominator;
    long long within = quarters % denominator;
    if (quadrant % 2 == 1) within = denominator - within;
    const long long fixed = 2 * within <= denominator
                                ? FineSineOfEighth(within * HALF_PI / denominator)
                                : FineCosineOfEighth((denominator - within) * HALF_PI / denominator);
    return quadrant < 2 ? fixed : -fixed;
}

long long FineTurnCosine(long long numerator, long long denominator) {
    return FineTurnSine(4 * (numerator % denominator) + denominator, 4 * denominator);
}

long long IntegerSquareRoot(long long n) {
    if (n <= 0) return 0;
    // Digit by digit, from the highest even power of two not above n, with
    // masks instead of branches: the layout takes millions of roots, and
    // the branch goes either way at random.
    unsigned long long rest = (unsigned long long)n, root = 0;
    unsigned long long bit = 1ULL << ((63 - __builtin_clzll(rest)) & ~1);
    while (bit != 0) {
        const unsigned long long trial = root + bit;
        const unsigned long long fits = 0ULL - (unsigned long long)(rest >= trial);
        rest -= trial & fits;
        root = (root >> 1) + (bit & fits);
        bit >>= 2;
    }
    return (long long)root;
}

long long TurnSine(long long angle) {
    long long a = angle % FULL_TURN;
    if (a < 0) a += FULL_TURN;
    const long long quadrant = a / QUARTER_TURN, within = a % QUARTER_TURN;
    const long long fixed = quadrant % 2 == 0 ? SineOfQuarter(within) : SineOfQuarter(QUARTER_TURN - within);
    const long long scaled = (fixed + (1LL << (FRACTION_BITS - 17))) >> (FRACTION_BITS - 16);
    return quadrant < 2 ? scaled : -scaled;
}

long long TurnCosine(long long angle) { return TurnSine(angle + QUARTER_TURN); }

long long RoundedDivide(long long n, long long d) { return n >= 0 ? (n + d / 2) / d : -((-n + d / 2) / d); }

long long FloorDivide(long long n, long long d) {
    if (d < 0) n = -n, d = -d;
    return n >= 0 ? n / d : -((-n + d - 1) / d);
}
