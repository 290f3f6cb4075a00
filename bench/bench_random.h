// The bench generators' random numbers: xoshiro256** seeded through
// splitmix64, with fixed sampling code, so that a seed gives the same data
// with any compiler and standard library.
#pragma once
#include <cmath>
#include <cstdint>

struct Random {
    uint64_t state[4];

    explicit Random(uint64_t seed) {
        for (uint64_t& word : state) {
            seed += 0x9e3779b97f4a7c15ULL;
            uint64_t z = seed;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            word = z ^ (z >> 31);
        }
    }

    static uint64_t Rotate(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

    uint64_t Next() {
        uint64_t result = Rotate(state[1] * 5, 7) * 9;
        uint64_t t = state[1] << 17;
        state[2] ^= state[0];
        state[3] ^= state[1];
        state[1] ^= state[2];
        state[0] ^= state[3];
        state[2] ^= t;
        state[3] = Rotate(state[3], 45);
        return result;
    }

    // Uniform in [0, bound), without modulo bias.
    uint64_t Below(uint64_t bound) {
        if (bound <= 1) return 0;
        uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
        uint64_t x;
        do x = Next();
        while (x >= limit);
        return x % bound;
    }

    // Uniform in [0, 1).
    double Unit() { return (double)(Next() >> 11) * (1.0 / 9007199254740992.0); }

    bool Chance(double p) { return Unit() < p; }

    // Poisson by multiplication of uniforms (fine for the small means used).
    int Poisson(double mean) {
        if (mean <= 0) return 0;
        double limit = std::exp(-mean), product = Unit();
        int count = 0;
        while (product > limit) {
            count++;
            product *= Unit();
        }
        return count;
    }

    // A run length from 1 to maxLength, short runs more likely.
    int RunLength(int maxLength) {
        if (maxLength <= 1) return 1;
        double u = Unit();
        int length = 1 + (int)(u * u * maxLength);
        return length > maxLength ? maxLength : length;
    }
};
