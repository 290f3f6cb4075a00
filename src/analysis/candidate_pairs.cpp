// Pair decisions from a pigeonhole index over sparse rows (candidate_pairs.h).
#include "analysis/candidate_pairs.h"
#include "analysis/code_roles.h"
#include "analysis/distance_kernel.h"
#include "base/run_state.h"
#include "base/work_sharing.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <utility>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// More blocks than this cost more than they save: a tolerance that needs
// more is met by comparing every pair.
const int MOST_BLOCKS = 64;
// The blocks of a search where missing data stands for any code, at least:
// a row with a run of missing data is wild in one or two of them and still
// has clean ones to be found by.
const int WILD_BLOCKS = 8;
// The rows a thread takes at a time.
const int CHUNK_ROWS = 256;

// The pairs found, in parts as the searches and their threads found them.
using FoundPairs = std::vector<std::vector<DecidedPair>>;
// The rows the consensus is taken from.
const int CONSENSUS_SAMPLE = 64;

// Sorts values by less, on up to threads threads: bucketOf(value), below
// buckets, must order the values as less does, and the buckets are sorted
// apart.
template <typename Value, typename BucketOf, typename Less>
void SortInBuckets(std::vector<Value>* values, int buckets, BucketOf bucketOf, Less less, int threads) {
    std::vector<size_t> first((size_t)buckets + 1, 0);
    for (const Value& value : *values) first[(size_t)bucketOf(value) + 1]++;
    for (int b = 0; b < buckets; b++) first[(size_t)b + 1] += first[(size_t)b];
    std::vector<Value> sorted(values->size());
    std::vector<size_t> filled(first.begin(), first.end() - 1);
    for (const Value& value : *values) sorted[filled[(size_t)bucketOf(value)]++] = value;
    ShareChunks(buckets, threads, [&](int b, int) {
        std::sort(sorted.begin() + (long long)first[(size_t)b], sorted.begin() + (long long)first[(size_t)b + 1], less);
    });
    values->swap(sorted);
}

// A 64-bit mix of all bits of x.
inline uint64_t Mixed(uint64_t x) {
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

int ChunksOf(int count) {
    return (count + CHUNK_ROWS - 1) / CHUNK_ROWS;
}

// ------------------------------------------------------------ sparse rows

// Each row as the columns where it differs from the consensus row, with its
// codes there, ascending.
struct SparseRows {
    int count;
    int columns;
    std::vector<unsigned char> consensus;
    std::vector<long long> start;  // count + 1: row a is entries start[a] to start[a + 1] - 1
    std::vector<int> column;
    std::vector<unsigned char> code;
    // Of each entry, the entries from it on that hold the same code in the
    // next columns (1 at least): a run of missing data is compared at once.
    std::vector<int> run;
};

// The code most of the sample has in each column, missing data only where
// the sample has nothing else: the rows then differ from it in few columns.
std::vector<unsigned char> ConsensusRow(const char* const* codes, int count, int numColumns, int gapsAsFifthState) {
    const unsigned char CODES[] = {'A', 'C', 'G', 'T', '-', '?'};
    const int sample = count < CONSENSUS_SAMPLE ? count : CONSENSUS_SAMPLE;
    std::vector<unsigned char> consensus((size_t)numColumns);
    for (int c = 0; c < numColumns; c++) {
        int tally[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        for (int s = 0; s < sample; s++) tally[CodeBits((unsigned char)codes[(long long)s * count / sample][c])]++;
        unsigned char best = CODES[0];
        int bestTally = -1;
        for (int pass = 0; pass < 2 && bestTally <= 0; pass++) {
            for (unsigned char code : CODES) {
                if (pass == 0 && IsMissingCode(code, gapsAsFifthState)) continue;
                if (tally[CodeBits(code)] > bestTally) {
                    bestTally = tally[CodeBits(code)];
                    best = code;
                }
            }
        }
        consensus[(size_t)c] = best;
    }
    return consensus;
}

#ifdef __SSE2__
// The differences of the 16 columns from k on.
inline void ListSixteen(const unsigned char* row, const unsigned char* consensus, int k, std::vector<int>* columns,
                        std::vector<unsigned char>* codes) {
    __m128i a = _mm_loadu_si128((const __m128i*)(row + k));
    __m128i b = _mm_loadu_si128((const __m128i*)(consensus + k));
    unsigned differing = ~(unsigned)_mm_movemask_epi8(_mm_cmpeq_epi8(a, b)) & 0xFFFFu;
    while (differing != 0) {
        int c = k + __builtin_ctz(differing);
        columns->push_back(c);
        codes->push_back(row[c]);
        differing &= differing - 1;
    }
}
#endif

void ListDifferences(const unsigned char* row, const unsigned char* consensus, int numColumns,
                     std::vector<int>* columns, std::vector<unsigned char>* codes) {
    int k = 0;
#ifdef __SSE2__
    // Most rows equal the consensus over most stretches of 64 columns.
    for (; k + 64 <= numColumns; k += 64) {
        __m128i same = _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)(row + k)),
                                      _mm_loadu_si128((const __m128i*)(consensus + k)));
        for (int part = 16; part < 64; part += 16)
            same = _mm_and_si128(same, _mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)(row + k + part)),
                                                      _mm_loadu_si128((const __m128i*)(consensus + k + part))));
        if (_mm_movemask_epi8(same) == 0xFFFF) continue;
        for (int part = 0; part < 64; part += 16) ListSixteen(row, consensus, k + part, columns, codes);
    }
    for (; k + 16 <= numColumns; k += 16) ListSixteen(row, consensus, k, columns, codes);
#endif
    for (; k < numColumns; k++) {
        if (row[k] != consensus[k]) {
            columns->push_back(k);
            codes->push_back(row[k]);
        }
    }
}

SparseRows MakeSparseRows(const char* const* codes, int count, int numColumns, int gapsAsFifthState, int threads) {
    SparseRows sparse;
    sparse.count = count;
    sparse.columns = numColumns;
    sparse.consensus = ConsensusRow(codes, count, numColumns, gapsAsFifthState);
    struct Chunk {
        std::vector<int> column;
        std::vector<unsigned char> code;
        std::vector<long long> length;
    };
    const int chunks = ChunksOf(count);
    std::vector<Chunk> parts((size_t)chunks);
    ShareChunks(chunks, threads, [&](int chunk, int) {
        Chunk& part = parts[(size_t)chunk];
        for (int a = chunk * CHUNK_ROWS; a < count && a < (chunk + 1) * CHUNK_ROWS; a++) {
            size_t before = part.column.size();
            ListDifferences((const unsigned char*)codes[a], sparse.consensus.data(), numColumns, &part.column,
                            &part.code);
            part.length.push_back((long long)(part.column.size() - before));
        }
    });
    // The lists placed, then their runs counted, chunk by chunk.
    sparse.start.assign((size_t)count + 1, 0);
    std::vector<long long> placed((size_t)chunks + 1, 0);
    for (int chunk = 0; chunk < chunks; chunk++)
        placed[(size_t)chunk + 1] = placed[(size_t)chunk] + (long long)parts[(size_t)chunk].column.size();
    sparse.start[(size_t)count] = placed[(size_t)chunks];
    sparse.column.resize((size_t)placed[(size_t)chunks]);
    sparse.code.resize((size_t)placed[(size_t)chunks]);
    sparse.run.resize((size_t)placed[(size_t)chunks]);
    ShareChunks(chunks, threads, [&](int chunk, int) {
        Chunk& part = parts[(size_t)chunk];
        long long at = placed[(size_t)chunk];
        for (size_t r = 0; r < part.length.size(); r++) {
            sparse.start[(size_t)chunk * CHUNK_ROWS + r] = at;
            at += part.length[r];
        }
        std::copy(part.column.begin(), part.column.end(), sparse.column.begin() + placed[(size_t)chunk]);
        std::copy(part.code.begin(), part.code.end(), sparse.code.begin() + placed[(size_t)chunk]);
        part = Chunk();
    });
    ShareChunks(chunks, threads, [&](int chunk, int) {
        for (int a = chunk * CHUNK_ROWS; a < count && a < (chunk + 1) * CHUNK_ROWS; a++) {
            const long long begin = sparse.start[(size_t)a], end = sparse.start[(size_t)a + 1];
            for (long long e = end - 1; e >= begin; e--) {
                const size_t here = (size_t)e;
                const bool continued = e + 1 < end && sparse.column[here + 1] == sparse.column[here] + 1 &&
                                       sparse.code[here + 1] == sparse.code[here];
                sparse.run[here] = continued ? sparse.run[here + 1] + 1 : 1;
            }
        }
    });
    return sparse;
}

// The decision of a pair of distinct rows, from their lists: a column in
// one list only differs from the consensus code the other row has there.
// It stops as soon as the pair is known to be beyond the limit with a
// plain difference.
struct PairRule {
    int limit;
    int countMissing;
    int gapsAsFifthState;
};

unsigned char DecideSparse(const SparseRows& rows, int a, int b, const PairRule& rule) {
    long long ia = rows.start[(size_t)a], ea = rows.start[(size_t)a + 1];
    long long ib = rows.start[(size_t)b], eb = rows.start[(size_t)b + 1];
    const int* column = rows.column.data();
    const unsigned char* code = rows.code.data();
    const int* run = rows.run.data();
    const bool counted = MissingDataCounts(rule.countMissing);
    int differing = 0, plain = 0;
    while (ia < ea || ib < eb) {
        const int ca = ia < ea ? column[ia] : INT_MAX;
        const int cb = ib < eb ? column[ib] : INT_MAX;
        // Columns step of the same two codes: runs where both lists have
        // them, a run of missing data where one list only has it.
        unsigned char x, y;
        int step = 1;
        if (ca == cb) {
            x = code[ia];
            y = code[ib];
            step = std::min(run[ia], run[ib]);
            ia += step;
            ib += step;
            if (x == y) continue;
        } else if (ca < cb) {
            x = code[ia];
            y = rows.consensus[(size_t)ca];
            if (IsMissingCode(x, rule.gapsAsFifthState)) step = (int)std::min<long long>(run[ia], (long long)cb - ca);
            ia += step;
        } else {
            x = rows.consensus[(size_t)cb];
            y = code[ib];
            if (IsMissingCode(y, rule.gapsAsFifthState)) step = (int)std::min<long long>(run[ib], (long long)ca - cb);
            ib += step;
        }
        differing += step;
        if (!IsMissingCode(x, rule.gapsAsFifthState) && !IsMissingCode(y, rule.gapsAsFifthState)) {
            plain += step;
            if ((counted ? differing : plain) > rule.limit) return 0;
        } else if (counted && plain > 0 && differing > rule.limit) {
            return 0;
        }
    }
    return DecisionOf(counted ? differing : plain, rule.limit, differing > 0 && plain == 0);
}

// ------------------------------------------------------------ the index

// The columns cut into blocks; for each row and block, the rows that hold
// the same codes there (its group), unless the row is wild in the block.
struct BlockIndex {
    int blocks;  // 0: no index, every pair is a candidate
    std::vector<int> blockOf;                  // of each column
    std::vector<std::vector<int>> sortedRows;  // of each block: the rows not wild in it, grouped by codes
    std::vector<int> groupBegin, groupEnd;     // [a * blocks + k]: row a's group in sortedRows[k]; -1 when wild
    std::vector<std::vector<int>> wildRows;    // of each block, ascending
    std::vector<unsigned char> hasMissing;     // of each row: wild in some block
    std::vector<uint64_t> keys;                // [a * blocks + k]: a hash of row a's codes in block k
    std::vector<unsigned char> isWild;         // [a * blocks + k]: row a is wild in block k
};

// Cuts the columns into blocks of about the same number of list entries,
// each of one column at least.
std::vector<int> CutColumns(const SparseRows& rows, int blocks) {
    const int numColumns = rows.columns;
    std::vector<long long> mass((size_t)numColumns, 1);
    for (int c : rows.column) mass[(size_t)c]++;
    long long total = 0;
    for (long long m : mass) total += m;
    std::vector<int> blockOf((size_t)numColumns);
    long long reached = 0;
    int k = 0;
    for (int c = 0; c < numColumns; c++) {
        blockOf[(size_t)c] = k;
        reached += mass[(size_t)c];
        const bool full = reached * blocks >= total * (k + 1);
        const bool needed = numColumns - 1 - c <= blocks - 1 - k;
        if (k < blocks - 1 && (full || needed)) k++;
    }
    return blockOf;
}

// wild: missing data stands for any code, and a row that holds some in a
// block is wild there; else every row is grouped in every block.
BlockIndex MakeBlockIndex(const SparseRows& rows, int blocks, bool wild, int gapsAsFifthState, int threads) {
    BlockIndex index;
    index.blocks = blocks;
    const int count = rows.count;
    index.blockOf = CutColumns(rows, blocks);
    // A row is missing data where the consensus is and it has no entry.
    std::vector<int> missingConsensus((size_t)blocks, 0);
    for (int c = 0; c < rows.columns; c++)
        if (IsMissingCode(rows.consensus[(size_t)c], gapsAsFifthState)) missingConsensus[(size_t)index.blockOf[(size_t)c]]++;

    index.keys.assign((size_t)count * blocks, 0);
    index.isWild.assign((size_t)count * blocks, 0);
    std::vector<uint64_t>& keys = index.keys;
    std::vector<unsigned char>& isWild = index.isWild;
    ShareChunks(ChunksOf(count), threads, [&](int chunk, int) {
        std::vector<int> coveredMissing((size_t)blocks);
        for (int a = chunk * CHUNK_ROWS; a < count && a < (chunk + 1) * CHUNK_ROWS; a++) {
            uint64_t* key = &keys[(size_t)a * blocks];
            unsigned char* wildIn = &isWild[(size_t)a * blocks];
            for (int k = 0; k < blocks; k++) {
                key[k] = 0x9E3779B97F4A7C15ull;
                coveredMissing[(size_t)k] = 0;
            }
            for (long long e = rows.start[(size_t)a]; e < rows.start[(size_t)a + 1]; e++) {
                const int c = rows.column[(size_t)e];
                const unsigned char x = rows.code[(size_t)e];
                const int k = index.blockOf[(size_t)c];
                key[k] = (key[k] ^ ((uint64_t)c << 8 | x)) * 0xFF51AFD7ED558CCDull;
                key[k] ^= key[k] >> 31;
                if (IsMissingCode(x, gapsAsFifthState))
                    wildIn[k] = 1;
                else if (IsMissingCode(rows.consensus[(size_t)c], gapsAsFifthState))
                    coveredMissing[(size_t)k]++;
            }
            for (int k = 0; k < blocks; k++) {
                if (coveredMissing[(size_t)k] < missingConsensus[(size_t)k]) wildIn[k] = 1;
                if (!wild) wildIn[k] = 0;
            }
        }
    });

    index.sortedRows.assign((size_t)blocks, std::vector<int>());
    index.wildRows.assign((size_t)blocks, std::vector<int>());
    index.groupBegin.assign((size_t)count * blocks, -1);
    index.groupEnd.assign((size_t)count * blocks, -1);
    index.hasMissing.assign((size_t)count, 0);
    for (int a = 0; a < count; a++)
        for (int k = 0; k < blocks; k++)
            if (isWild[(size_t)a * blocks + k]) index.hasMissing[(size_t)a] = 1;
    ShareChunks(blocks, threads, [&](int k, int) {
        std::vector<std::pair<uint64_t, int>> clean;
        for (int a = 0; a < count; a++) {
            if (isWild[(size_t)a * blocks + k])
                index.wildRows[(size_t)k].push_back(a);
            else
                clean.push_back({keys[(size_t)a * blocks + k], a});
        }
        std::sort(clean.begin(), clean.end());
        std::vector<int>& sorted = index.sortedRows[(size_t)k];
        sorted.resize(clean.size());
        for (size_t p = 0; p < clean.size(); p++) sorted[p] = clean[p].second;
        for (size_t p = 0; p < clean.size();) {
            size_t q = p;
            while (q < clean.size() && clean[q].first == clean[p].first) q++;
            for (size_t r = p; r < q; r++) {
                index.groupBegin[(size_t)clean[r].second * blocks + k] = (int)p;
                index.groupEnd[(size_t)clean[r].second * blocks + k] = (int)q;
            }
            p = q;
        }
    });
    return index;
}

// ------------------------------------------------------------ the searches

// Which rows search, and which of the pairs they find they keep, so that
// every pair is kept once.
enum SearchKind {
    LATER_ROWS,     // every row, the pairs with later rows
    FROM_MISSING,   // the rows that hold missing data: pairs with rows that hold none, or with later rows
    // No plain difference allowed (wild rows, tolerance 0): the rows that
    // hold missing data, in one block ("simple") through the pattern index,
    // in more ("complex") through the blocks; a simple row keeps its pairs
    // with rows that hold none or with later rows, a complex row its pairs
    // with simple rows, rows that hold none and later complex rows.
    WITHOUT_PLAIN,
    // No plain difference allowed, a consensus free of missing data: the
    // rows with one run search the run index, the complex rows the blocks,
    // and keep their pairs with rows that are not complex or later rows.
    THROUGH_RUNS,
    // Missing data not counted, a small limit (WildSets): the rows wild in a
    // few blocks search their sets, the others the blocks; a row of the sets
    // keeps its pairs with rows that hold no missing data or later rows, a
    // row of the blocks its pairs with rows of the sets, rows that hold none
    // and later rows.
    WILD_SETS,
};

// With WITHOUT_PLAIN: of each row the one block it is wild in, or NOT_WILD
// or WILD_IN_MORE.
const int NOT_WILD = -1;
const int WILD_IN_MORE = -2;

// WITHOUT_PLAIN: rows that are wild in one block at most, under keys of
// their codes outside a set of blocks U: a pair of such rows with no plain
// difference agrees outside U, the blocks where either is wild. A row wild
// in block w is filed under U = {w} and U = {w, j} for every other block j,
// a row wild nowhere under U = {} and U = {j}; each key also holds the
// blocks P the filed row is wild in, so that a row looks up exactly the
// rows of each pattern P: U is then its own block and P's.
struct PatternIndex {
    std::vector<int> wildBlock;                     // of each row
    std::vector<std::pair<uint64_t, int>> entries;  // (key, row), sorted
};

uint64_t OutsideKey(const BlockIndex& index, int row, uint64_t pattern, uint64_t outside) {
    uint64_t h = (pattern * 0x9E3779B97F4A7C15ull) ^ (outside * 0xC2B2AE3D27D4EB4Full) ^ 0x243F6A8885A308D3ull;
    for (int k = 0; k < index.blocks; k++) {
        if ((outside >> k) & 1u) continue;
        h = (h ^ index.keys[(size_t)row * index.blocks + k]) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 29;
    }
    return h;
}

PatternIndex MakePatternIndex(const BlockIndex& index, int count) {
    PatternIndex patterns;
    patterns.wildBlock.assign((size_t)count, NOT_WILD);
    for (int a = 0; a < count; a++) {
        for (int k = 0; k < index.blocks; k++) {
            if (!index.isWild[(size_t)a * index.blocks + k]) continue;
            int& wild = patterns.wildBlock[(size_t)a];
            wild = wild == NOT_WILD ? k : WILD_IN_MORE;
        }
    }
    for (int b = 0; b < count; b++) {
        const int w = patterns.wildBlock[(size_t)b];
        if (w == WILD_IN_MORE) continue;
        const uint64_t pattern = w == NOT_WILD ? 0 : 1ull << w;
        patterns.entries.push_back({OutsideKey(index, b, pattern, pattern), b});
        for (int j = 0; j < index.blocks; j++)
            if (j != w) patterns.entries.push_back({OutsideKey(index, b, pattern, pattern | 1ull << j), b});
    }
    std::sort(patterns.entries.begin(), patterns.entries.end());
    return patterns;
}

// ------------------------------------------------------------ rows with one run

// No plain difference allowed, and a consensus free of missing data: a
// row's missing data are then its entries of missing codes. Of two rows
// that hold none ("clean") or one run of them in adjacent columns, with K
// their entries of other codes and M the columns of their runs, the pair
// agrees wherever both know the code exactly when K_a without M_b equals
// K_b without M_a. The entries of K_b within M_a are adjacent entries of
// K_b, no wider than M_a: so every such row is filed under a hash of its K
// without each range of adjacent entries no wider than the widest run (and
// without none), and a row with a run finds its partners under its K
// without each such range of its own, the ranges and runs checked. The
// hash is a sum of entry hashes, so a range is taken out by a difference;
// a match of hashes only brings a candidate, which is decided exactly.
// Rows with missing data otherwise ("complex"), or with too many ranges,
// are found and searched through the blocks.
const int CLEAN = -1;
const int COMPLEX = -2;
// The ranges a row may be filed under; a row with more is complex.
const int MOST_RANGES = 256;

struct Filed {
    uint64_t key;
    int order;  // the column the table is ordered by, within a key
    int row;
    int last;   // the last column of the range taken out (ranges)
};

// A known entry of a row: its column and code.
struct Known {
    int column;
    int code;
};

struct RunIndex {
    std::vector<int> runStart, runEnd;  // of each row: [runStart, runEnd), or CLEAN or COMPLEX
    std::vector<unsigned char> runCode; // of each row with a run: its one code there, or 0 when it has more
    std::vector<long long> knownStart;  // count + 1: row a's known entries are known[knownStart[a]] on
    std::vector<Known> known;
    std::vector<uint64_t> upTo;         // of each entry: the hashes of its row's known entries up to it, summed
    int widest = 0;                     // the widest run
    // The rows filed under their whole K (ordered by 0 for clean rows, by
    // runStart for rows with a run, and once more by row) and under K
    // without a range (ordered by the range's first column).
    std::vector<Filed> clean, cleanRanges, oneRun, oneRunByRow, oneRunRanges;
};

inline uint64_t EntryHash(int column, unsigned char code) {
    return Mixed(((uint64_t)(unsigned)column << 3 | CodeBits(code)) + 0x9E3779B97F4A7C15ull);
}

// Whether the consensus holds missing data somewhere: then rows miss data
// where they have no entry, and the run index does not apply.
bool ConsensusMisses(const SparseRows& rows, int gapsAsFifthState) {
    for (unsigned char code : rows.consensus)
        if (IsMissingCode(code, gapsAsFifthState)) return true;
    return false;
}

// The known entries i to j (both known) of the row whose entries begin at
// begin, summed.
inline uint64_t RangeSum(const RunIndex& runs, long long begin, long long i, long long j) {
    return runs.upTo[(size_t)j] - (i > begin ? runs.upTo[(size_t)i - 1] : 0);
}

// Calls visit(i, j) for every range of the known entries of row a no wider
// than widest columns, i and j its first and last entries (both known).
template <typename Visit>
void EachRange(const SparseRows& rows, int a, int widest, int gapsAsFifthState, Visit visit) {
    const long long begin = rows.start[(size_t)a], end = rows.start[(size_t)a + 1];
    for (long long i = begin; i < end; i++) {
        if (IsMissingCode(rows.code[(size_t)i], gapsAsFifthState)) continue;
        for (long long j = i; j < end && rows.column[(size_t)j] - rows.column[(size_t)i] < widest; j++)
            if (!IsMissingCode(rows.code[(size_t)j], gapsAsFifthState)) visit(i, j);
    }
}

void SortFiled(std::vector<Filed>* table) {
    std::sort(table->begin(), table->end(), [](const Filed& x, const Filed& y) {
        return x.key != y.key ? x.key < y.key : x.order < y.order;
    });
}

RunIndex MakeRunIndex(const SparseRows& rows, int gapsAsFifthState, int threads) {
    RunIndex runs;
    const int count = rows.count;
    runs.runStart.assign((size_t)count, CLEAN);
    runs.runEnd.assign((size_t)count, CLEAN);
    runs.upTo.assign(rows.column.size(), 0);
    runs.runCode.assign((size_t)count, 0);
    runs.knownStart.assign((size_t)count + 1, 0);
    std::vector<int> widest((size_t)ChunksOf(count), 0);
    ShareChunks(ChunksOf(count), threads, [&](int chunk, int) {
        for (int a = chunk * CHUNK_ROWS; a < count && a < (chunk + 1) * CHUNK_ROWS; a++) {
            const long long begin = rows.start[(size_t)a], end = rows.start[(size_t)a + 1];
            long long first = -1, last = -1, missing = 0;
            uint64_t sum = 0;
            for (long long e = begin; e < end; e++) {
                if (IsMissingCode(rows.code[(size_t)e], gapsAsFifthState)) {
                    if (first < 0) first = e;
                    last = e;
                    missing++;
                } else {
                    sum += EntryHash(rows.column[(size_t)e], rows.code[(size_t)e]);
                }
                runs.upTo[(size_t)e] = sum;
            }
            runs.knownStart[(size_t)a + 1] = end - begin - missing;
            if (first < 0) continue;
            // One run: adjacent entries of adjacent columns.
            if (missing != last - first + 1 || rows.column[(size_t)last] - rows.column[(size_t)first] != last - first) {
                runs.runStart[(size_t)a] = runs.runEnd[(size_t)a] = COMPLEX;
                continue;
            }
            runs.runStart[(size_t)a] = rows.column[(size_t)first];
            runs.runEnd[(size_t)a] = rows.column[(size_t)last] + 1;
            runs.runCode[(size_t)a] = rows.code[(size_t)first];
            for (long long e = first; e <= last; e++)
                if (rows.code[(size_t)e] != rows.code[(size_t)first]) runs.runCode[(size_t)a] = 0;
            widest[(size_t)chunk] = std::max(widest[(size_t)chunk], runs.runEnd[(size_t)a] - runs.runStart[(size_t)a]);
        }
    });
    for (int w : widest) runs.widest = std::max(runs.widest, w);
    for (int a = 0; a < count; a++) runs.knownStart[(size_t)a + 1] += runs.knownStart[(size_t)a];
    runs.known.resize((size_t)runs.knownStart[(size_t)count]);

    struct Part {
        std::vector<Filed> clean, cleanRanges, oneRun, oneRunRanges;
    };
    std::vector<Part> parts((size_t)ChunksOf(count));
    ShareChunks(ChunksOf(count), threads, [&](int chunk, int) {
        Part& part = parts[(size_t)chunk];
        for (int a = chunk * CHUNK_ROWS; a < count && a < (chunk + 1) * CHUNK_ROWS; a++) {
            int& runStart = runs.runStart[(size_t)a];
            const long long begin = rows.start[(size_t)a], end = rows.start[(size_t)a + 1];
            Known* known = runs.known.data() + runs.knownStart[(size_t)a];
            for (long long e = begin; e < end; e++)
                if (!IsMissingCode(rows.code[(size_t)e], gapsAsFifthState)) *known++ = {rows.column[(size_t)e], rows.code[(size_t)e]};
            if (runStart == COMPLEX) continue;
            const uint64_t total = end > begin ? runs.upTo[(size_t)end - 1] : 0;
            int ranges = 0;
            EachRange(rows, a, runs.widest, gapsAsFifthState, [&](long long, long long) { ranges++; });
            if (ranges > MOST_RANGES) {
                runStart = runs.runEnd[(size_t)a] = COMPLEX;
                continue;
            }
            const bool clean = runStart == CLEAN;
            (clean ? part.clean : part.oneRun).push_back({total, clean ? 0 : runStart, a, 0});
            std::vector<Filed>& ranged = clean ? part.cleanRanges : part.oneRunRanges;
            EachRange(rows, a, runs.widest, gapsAsFifthState, [&](long long i, long long j) {
                ranged.push_back({total - RangeSum(runs, begin, i, j), rows.column[(size_t)i], a, rows.column[(size_t)j]});
            });
        }
    });
    for (Part& part : parts) {
        for (const Filed& filed : part.oneRun) runs.oneRunByRow.push_back({filed.key, filed.row, filed.row, 0});
        runs.clean.insert(runs.clean.end(), part.clean.begin(), part.clean.end());
        runs.cleanRanges.insert(runs.cleanRanges.end(), part.cleanRanges.begin(), part.cleanRanges.end());
        runs.oneRun.insert(runs.oneRun.end(), part.oneRun.begin(), part.oneRun.end());
        runs.oneRunRanges.insert(runs.oneRunRanges.end(), part.oneRunRanges.begin(), part.oneRunRanges.end());
        part = Part();
    }
    std::vector<Filed>* tables[] = {&runs.clean, &runs.cleanRanges, &runs.oneRun, &runs.oneRunByRow, &runs.oneRunRanges};
    ShareChunks(5, threads, [&](int t, int) { SortFiled(tables[t]); });
    return runs;
}

// The decision of a pair of rows that are clean or hold one run, a with a
// run, the same as DecideSparse's: the known entries of each agree with
// the other row outside its run, and then the columns that differ are
// those of one run only and those of both where the codes differ. A pair
// that is not so, or runs of more than one code, are left to DecideSparse.
unsigned char DecideRunPair(const SparseRows& rows, const RunIndex& runs, int a, int b, const PairRule& rule) {
    const int startA = runs.runStart[(size_t)a], endA = runs.runEnd[(size_t)a];
    const int startB = runs.runStart[(size_t)b], endB = runs.runEnd[(size_t)b];
    const Known* x = runs.known.data() + runs.knownStart[(size_t)a];
    const Known* const xEnd = runs.known.data() + runs.knownStart[(size_t)a + 1];
    const Known* y = runs.known.data() + runs.knownStart[(size_t)b];
    const Known* const yEnd = runs.known.data() + runs.knownStart[(size_t)b + 1];
    while (x < xEnd || y < yEnd) {
        const int cx = x < xEnd ? x->column : INT_MAX;
        const int cy = y < yEnd ? y->column : INT_MAX;
        if (cx == cy) {
            if (x->code != y->code) return DecideSparse(rows, a, b, rule);
            x++;
            y++;
        } else if (cx < cy) {
            // b holds the consensus code there, unless it misses it.
            if (cx < startB || cx >= endB) return DecideSparse(rows, a, b, rule);
            x++;
        } else {
            if (cy < startA || cy >= endA) return DecideSparse(rows, a, b, rule);
            y++;
        }
    }
    const bool clean = startB == CLEAN;
    if (runs.runCode[(size_t)a] == 0 || (!clean && runs.runCode[(size_t)b] == 0)) return DecideSparse(rows, a, b, rule);
    const int both = clean ? 0 : std::max(0, std::min(endA, endB) - std::max(startA, startB));
    const long long differing = (long long)(endA - startA) + (clean ? 0 : endB - startB) - 2LL * both +
                                (!clean && runs.runCode[(size_t)a] != runs.runCode[(size_t)b] ? both : 0);
    const int distance = MissingDataCounts(rule.countMissing) ? (int)std::min<long long>(differing, INT_MAX) : 0;
    return DecisionOf(distance, rule.limit, differing > 0);
}

// Calls meet(filed) for the rows of the table filed under key whose order
// is from to to (both included).
template <typename Meet>
inline void LookUp(const std::vector<Filed>& table, uint64_t key, int from, int to, Meet meet) {
    auto at = std::lower_bound(table.begin(), table.end(), std::make_pair(key, from),
                               [](const Filed& x, const std::pair<uint64_t, int>& y) {
                                   return x.key != y.first ? x.key < y.first : x.order < y.second;
                               });
    for (; at != table.end() && at->key == key && at->order <= to; ++at) meet(*at);
}

// ------------------------------------------------------------ wild rows, all blocks but a few

// Missing data not counted and a small limit l: of two rows at most l plain
// differences apart, W_a and W_b the blocks where each is wild, the codes
// agree outside W_a, W_b and l blocks more (a block where neither is wild
// and the codes differ holds a plain difference). So a row wild in i blocks
// (at most MOST_WILD_BLOCKS) is filed, for each count j of a partner's wild
// blocks, under a hash of its codes outside every set U of l + i + j blocks
// that holds its own, tagged (i, j); a row that holds missing data looks up
// its partners under its own such sets, tagged (j, i). The pairs of rows
// that hold none are those that missing data counted gives (SearchAllButFew).
// Rows wild in more blocks search through the blocks.
const int MOST_WILD_BLOCKS = 2;

struct WildSets {
    int limit;
    std::vector<int> wildCount;            // of each row: the blocks it is wild in
    std::vector<uint64_t> wildMask;        // of each row: those blocks
    std::vector<uint64_t> terms;           // [a * blocks + k]: a hash of row a's codes in block k
    std::vector<uint64_t> totals;          // of each row: the sum of its terms
    std::vector<std::pair<uint64_t, int>> filed;  // (key, row), sorted
};

inline bool InManyBlocks(const WildSets& sets, int a) { return sets.wildCount[(size_t)a] > MOST_WILD_BLOCKS; }

// Calls visit(set) for every set of size blocks out of blocks, as a mask.
template <typename Visit>
void EachSubset(int blocks, int size, int from, uint64_t set, Visit& visit) {
    if (size == 0) {
        visit(set);
        return;
    }
    for (int k = from; k <= blocks - size; k++) EachSubset(blocks, size - 1, k + 1, set | 1ull << k, visit);
}

// Calls visit(U) for every set U of size blocks out of blocks that holds own.
template <typename Visit>
void EachSetHolding(int blocks, uint64_t own, int size, Visit visit) {
    const int more = size - __builtin_popcountll(own);
    if (more < 0) return;
    auto take = [&](uint64_t set) {
        if ((set & own) == 0) visit(set | own);
    };
    EachSubset(blocks, more, 0, 0, take);
}

inline uint64_t WildSetKey(const WildSets& sets, int blocks, int a, uint64_t set, int own, int partner) {
    uint64_t outside = sets.totals[(size_t)a];
    for (int k = 0; k < blocks; k++)
        if ((set >> k) & 1u) outside -= sets.terms[(size_t)a * blocks + k];
    return Mixed(outside ^ Mixed(set * 0x9E3779B97F4A7C15ull + (uint64_t)(own * (MOST_WILD_BLOCKS + 1) + partner)));
}

WildSets MakeWildSets(const BlockIndex& index, int count, int limit, int threads) {
    WildSets sets;
    sets.limit = limit;
    const int blocks = index.blocks;
    sets.wildCount.assign((size_t)count, 0);
    sets.wildMask.assign((size_t)count, 0);
    sets.terms.resize((size_t)count * blocks);
    sets.totals.assign((size_t)count, 0);
    const int chunks = ChunksOf(count);
    std::vector<std::vector<std::pair<uint64_t, int>>> parts((size_t)chunks);
    ShareChunks(chunks, threads, [&](int chunk, int) {
        std::vector<std::pair<uint64_t, int>>& part = parts[(size_t)chunk];
        for (int a = chunk * CHUNK_ROWS; a < count && a < (chunk + 1) * CHUNK_ROWS; a++) {
            uint64_t total = 0, mask = 0;
            for (int k = 0; k < blocks; k++) {
                const size_t at = (size_t)a * blocks + k;
                sets.terms[at] = Mixed(index.keys[at] + (uint64_t)k * 0xC2B2AE3D27D4EB4Full);
                total += sets.terms[at];
                if (index.isWild[at]) mask |= 1ull << k;
            }
            const int own = __builtin_popcountll(mask);
            sets.totals[(size_t)a] = total;
            sets.wildMask[(size_t)a] = mask;
            sets.wildCount[(size_t)a] = own;
            if (own > MOST_WILD_BLOCKS) continue;
            // A row wild nowhere is filed for partners that are wild only.
            for (int partner = own == 0 ? 1 : 0; partner <= MOST_WILD_BLOCKS; partner++)
                EachSetHolding(blocks, mask, limit + own + partner, [&](uint64_t set) {
                    part.push_back({WildSetKey(sets, blocks, a, set, own, partner), a});
                });
        }
    });
    size_t total = 0;
    for (const auto& part : parts) total += part.size();
    sets.filed.reserve(total);
    for (auto& part : parts) {
        sets.filed.insert(sets.filed.end(), part.begin(), part.end());
        std::vector<std::pair<uint64_t, int>>().swap(part);
    }
    SortInBuckets(&sets.filed, 256, [](const std::pair<uint64_t, int>& x) { return (int)(x.first >> 56); },
                  [](const std::pair<uint64_t, int>& x, const std::pair<uint64_t, int>& y) { return x < y; }, threads);
    return sets;
}

struct Search {
    const SparseRows* rows;
    const BlockIndex* index;
    int tolerance;  // plain differences a pair of candidates may have
    SearchKind kind;
    PairRule rule;
    const PatternIndex* patterns;  // WITHOUT_PLAIN only
    const RunIndex* runs;          // THROUGH_RUNS only
    const WildSets* sets;          // WILD_SETS only
};

struct SearchState {
    std::vector<int> stamp;  // the row whose search last met each row
    std::vector<DecidedPair> found;
};

// Whether rows a and b differ in more blocks than the tolerance allows,
// counting only the blocks where neither is wild: then the pair has more
// differences than that of the kind the tolerance counts (with wild rows, a
// block where two rows hold different codes and no missing data holds a
// plain difference; without, any difference counts).
inline bool TooFarApart(const BlockIndex& index, int a, int b, int tolerance) {
    const size_t ra = (size_t)a * index.blocks, rb = (size_t)b * index.blocks;
    int apart = 0;
    for (int k = 0; k < index.blocks; k++) {
        if (index.keys[ra + k] == index.keys[rb + k] || index.isWild[ra + k] || index.isWild[rb + k]) continue;
        if (++apart > tolerance) return true;
    }
    return false;
}

// Whether the search of row a keeps its pair with row b (SearchKind).
inline bool Kept(const Search& s, int a, int b) {
    if (s.kind == LATER_ROWS) return b > a;
    if (s.kind == THROUGH_RUNS) return b > a || s.runs->runStart[(size_t)b] != COMPLEX;
    if (s.kind == WITHOUT_PLAIN && s.patterns->wildBlock[(size_t)a] == WILD_IN_MORE)
        return b > a || s.patterns->wildBlock[(size_t)b] != WILD_IN_MORE;
    if (s.kind == WILD_SETS && InManyBlocks(*s.sets, a)) return b > a || !InManyBlocks(*s.sets, b);
    return b > a || !s.index->hasMissing[(size_t)b];
}

inline void Meet(const Search& s, SearchState* state, int a, int b) {
    if (b == a || state->stamp[(size_t)b] == a || !Kept(s, a, b)) return;
    state->stamp[(size_t)b] = a;
    if (TooFarApart(*s.index, a, b, s.tolerance)) return;
    const unsigned char decision = DecideSparse(*s.rows, a, b, s.rule);
    if (decision != 0) state->found.push_back({a < b ? a : b, a < b ? b : a, decision});
}

// WITHOUT_PLAIN, a row wild in block w: the rows wild nowhere that agree
// with it outside w, those wild in w too, and those wild in another block j
// that agree with it outside w and j.
void SearchPatterns(const Search& s, SearchState* state, int a) {
    const BlockIndex& index = *s.index;
    const std::vector<std::pair<uint64_t, int>>& entries = s.patterns->entries;
    const int w = s.patterns->wildBlock[(size_t)a];
    auto lookUp = [&](uint64_t pattern, uint64_t outside) {
        const uint64_t key = OutsideKey(index, a, pattern, outside);
        for (auto at = std::lower_bound(entries.begin(), entries.end(), std::make_pair(key, -1));
             at != entries.end() && at->first == key; ++at)
            Meet(s, state, a, at->second);
    };
    const uint64_t own = 1ull << w;
    lookUp(0, own);
    lookUp(own, own);
    for (int j = 0; j < index.blocks; j++)
        if (j != w) lookUp(1ull << j, own | 1ull << j);
}

// THROUGH_RUNS, a row with a run: its partners among the clean rows and
// the later rows with a run (RunIndex).
void SearchRuns(const Search& s, SearchState* state, int a) {
    const SparseRows& rows = *s.rows;
    const RunIndex& runs = *s.runs;
    const int runStart = runs.runStart[(size_t)a], runEnd = runs.runEnd[(size_t)a];
    const long long begin = rows.start[(size_t)a], end = rows.start[(size_t)a + 1];
    const uint64_t total = runs.upTo[(size_t)end - 1];
    auto meet = [&](int b) {
        const unsigned char decision = DecideRunPair(rows, runs, a, b, s.rule);
        if (decision != 0) state->found.push_back({a < b ? a : b, a < b ? b : a, decision});
    };
    // Nothing of K_a within the other run: the rows of the same K, and the
    // rows of K_a and a range within a's run.
    LookUp(runs.clean, total, INT_MIN, INT_MAX, [&](const Filed& f) { meet(f.row); });
    LookUp(runs.cleanRanges, total, runStart, runEnd - 1, [&](const Filed& f) {
        if (f.last < runEnd) meet(f.row);
    });
    LookUp(runs.oneRunByRow, total, a + 1, INT_MAX, [&](const Filed& f) { meet(f.row); });
    LookUp(runs.oneRunRanges, total, runStart, runEnd - 1, [&](const Filed& f) {
        if (f.row > a && f.last < runEnd) meet(f.row);
    });
    // The range i to j of K_a within the other row's run.
    EachRange(rows, a, runs.widest, s.rule.gapsAsFifthState, [&](long long i, long long j) {
        const uint64_t key = total - RangeSum(runs, begin, i, j);
        const int first = rows.column[(size_t)i], last = rows.column[(size_t)j];
        LookUp(runs.oneRun, key, last - runs.widest + 1, first, [&](const Filed& f) {
            if (f.row > a && runs.runEnd[(size_t)f.row] > last) meet(f.row);
        });
        LookUp(runs.oneRunRanges, key, runStart, runEnd - 1, [&](const Filed& f) {
            const size_t b = (size_t)f.row;
            if (f.row > a && f.last < runEnd && runs.runStart[b] <= first && runs.runEnd[b] > last) meet(f.row);
        });
    });
}

// WILD_SETS, a row wild in a few blocks: the rows of each count of wild
// blocks filed under its sets.
void SearchWildSets(const Search& s, SearchState* state, int a) {
    const WildSets& sets = *s.sets;
    const int blocks = s.index->blocks;
    const int own = sets.wildCount[(size_t)a];
    for (int partner = 0; partner <= MOST_WILD_BLOCKS; partner++)
        EachSetHolding(blocks, sets.wildMask[(size_t)a], sets.limit + own + partner, [&](uint64_t set) {
            const uint64_t key = WildSetKey(sets, blocks, a, set, partner, own);
            for (auto at = std::lower_bound(sets.filed.begin(), sets.filed.end(), std::make_pair(key, INT_MIN));
                 at != sets.filed.end() && at->first == key; ++at)
                Meet(s, state, a, at->second);
        });
}

void SearchRow(const Search& s, SearchState* state, int a) {
    const BlockIndex& index = *s.index;
    const int count = s.rows->count;
    if (s.kind == THROUGH_RUNS) {
        if (s.runs->runStart[(size_t)a] == CLEAN) return;
        if (s.runs->runStart[(size_t)a] != COMPLEX) {
            SearchRuns(s, state, a);
            return;
        }
    } else if (s.kind != LATER_ROWS && !index.hasMissing[(size_t)a]) {
        return;
    }
    if (s.kind == WITHOUT_PLAIN && s.patterns->wildBlock[(size_t)a] != WILD_IN_MORE) {
        SearchPatterns(s, state, a);
        return;
    }
    if (s.kind == WILD_SETS && !InManyBlocks(*s.sets, a)) {
        SearchWildSets(s, state, a);
        return;
    }
    // The tolerance + 1 blocks where a is not wild that bring the fewest
    // rows; a row with too few such blocks meets every row.
    std::pair<long long, int> choice[MOST_BLOCKS];
    int clean = 0;
    for (int k = 0; k < index.blocks; k++) {
        const size_t at = (size_t)a * index.blocks + k;
        if (index.groupBegin[at] < 0) continue;
        choice[clean++] = {(long long)(index.groupEnd[at] - index.groupBegin[at]) +
                               (long long)index.wildRows[(size_t)k].size(),
                           k};
    }
    if (index.blocks == 0 || clean < s.tolerance + 1) {
        for (int b = 0; b < count; b++) Meet(s, state, a, b);
        return;
    }
    std::sort(choice, choice + clean);
    for (int chosen = 0; chosen <= s.tolerance; chosen++) {
        const int k = choice[chosen].second;
        const size_t at = (size_t)a * index.blocks + k;
        const std::vector<int>& sorted = index.sortedRows[(size_t)k];
        for (int p = index.groupBegin[at]; p < index.groupEnd[at]; p++) Meet(s, state, a, sorted[(size_t)p]);
        for (int b : index.wildRows[(size_t)k]) Meet(s, state, a, b);
    }
}

void RunSearch(const Search& s, int threads, FoundPairs* pairs) {
    const int count = s.rows->count;
    const int chunks = ChunksOf(count);
    std::vector<SearchState> states((size_t)(threads < chunks ? threads : chunks > 0 ? chunks : 1));
    ShareChunks(chunks, threads, [&](int chunk, int thread) {
        SearchState& state = states[(size_t)thread];
        if (state.stamp.empty()) state.stamp.assign((size_t)count, -1);
        for (int a = chunk * CHUNK_ROWS; a < count && a < (chunk + 1) * CHUNK_ROWS; a++) SearchRow(s, &state, a);
    });
    for (SearchState& state : states) pairs->push_back(std::move(state.found));
}

// The blocks of a search of the given tolerance: 0 when it needs more than
// the columns or MOST_BLOCKS allow.
int BlocksFor(int tolerance, int wanted, int numColumns) {
    if (tolerance + 1 > MOST_BLOCKS || tolerance + 1 > numColumns) return 0;
    int blocks = wanted < numColumns ? wanted : numColumns;
    return blocks < MOST_BLOCKS ? blocks : MOST_BLOCKS;
}

void SearchWith(const SparseRows& rows, int tolerance, int blocks, bool wild, SearchKind kind, const PairRule& rule,
                int threads, FoundPairs* pairs) {
    // Without blocks (LATER_ROWS only) every row meets every later row.
    BlockIndex index;
    index.blocks = 0;
    if (wild && tolerance == 0 && !ConsensusMisses(rows, rule.gapsAsFifthState)) {
        const RunIndex runs = MakeRunIndex(rows, rule.gapsAsFifthState, threads);
        if (blocks > 0 && std::count(runs.runStart.begin(), runs.runStart.end(), COMPLEX) > 0)
            index = MakeBlockIndex(rows, blocks, wild, rule.gapsAsFifthState, threads);
        Search s = {&rows, &index, 0, THROUGH_RUNS, rule, nullptr, &runs, nullptr};
        RunSearch(s, threads, pairs);
        return;
    }
    if (blocks > 0) index = MakeBlockIndex(rows, blocks, wild, rule.gapsAsFifthState, threads);
    // With no plain difference allowed only the rows with missing data
    // need to search, and most of them through the pattern index.
    PatternIndex patterns;
    if (wild && tolerance == 0 && blocks > 1) {
        kind = WITHOUT_PLAIN;
        patterns = MakePatternIndex(index, rows.count);
    }
    Search s = {&rows, &index, tolerance, kind, rule, &patterns, nullptr, nullptr};
    RunSearch(s, threads, pairs);
}

// ------------------------------------------------------------ all blocks but a few

// Missing data counted and a small limit l: two rows at most l columns
// apart differ in l blocks at most, so they hold the same codes in every
// block outside some set S of l blocks. Each row is filed under a hash of
// its codes outside each such S, and meets the later rows filed under the
// same: far fewer than those that share one of l + 1 blocks, as rows near
// the consensus agree on most blocks. Each differing column is in one list
// only, so rows whose lists differ in length by more than l are apart.

// The blocks cut for a limit, 0 where the sets S would be too many (as
// measured on SARS-CoV-2-like rows).
int BlocksLeavingOut(int limit) {
    return limit == 1 ? 16 : limit <= 4 ? 8 : 0;
}

// A row filed under its codes outside a set S of blocks.
struct FiledOutside {
    uint64_t key;
    int row;
    int set;  // its index among the sets
};

// Whether the search applied (the limit and the columns allow the blocks).
bool SearchAllButFew(const SparseRows& rows, const PairRule& rule, int threads, FoundPairs* pairs) {
    const int limit = rule.limit;
    const int blocks = std::min(BlocksLeavingOut(limit), rows.columns);
    if (blocks <= limit) return false;
    const int count = rows.count;
    const std::vector<int> blockOf = CutColumns(rows, blocks);
    std::vector<uint64_t> sets;
    auto list = [&](uint64_t set) { sets.push_back(set); };
    EachSubset(blocks, limit, 0, 0, list);
    const size_t numSets = sets.size();
    // Of each row and block, a hash of its codes there.
    std::vector<uint64_t> terms((size_t)count * blocks);
    std::vector<FiledOutside> filed((size_t)count * numSets);
    ShareChunks(ChunksOf(count), threads, [&](int chunk, int) {
        for (int a = chunk * CHUNK_ROWS; a < count && a < (chunk + 1) * CHUNK_ROWS; a++) {
            uint64_t* term = &terms[(size_t)a * blocks];
            for (int k = 0; k < blocks; k++) term[k] = 0x9E3779B97F4A7C15ull;
            for (long long e = rows.start[(size_t)a]; e < rows.start[(size_t)a + 1]; e++) {
                const int c = rows.column[(size_t)e];
                uint64_t& key = term[blockOf[(size_t)c]];
                key = Mixed(key ^ ((uint64_t)(unsigned)c << 8 | rows.code[(size_t)e]));
            }
            uint64_t total = 0;
            for (int k = 0; k < blocks; k++) {
                term[k] = Mixed(term[k] + (uint64_t)k * 0xC2B2AE3D27D4EB4Full);
                total += term[k];
            }
            for (size_t s = 0; s < numSets; s++) {
                uint64_t key = total;
                for (int k = 0; k < blocks; k++)
                    if ((sets[s] >> k) & 1u) key -= term[k];
                filed[(size_t)a * numSets + s] = {key ^ Mixed(sets[s]), a, (int)s};
            }
        }
    });
    SortInBuckets(&filed, 256, [](const FiledOutside& x) { return (int)(x.key >> 56); },
                  [](const FiledOutside& x, const FiledOutside& y) { return x.key != y.key ? x.key < y.key : x.row < y.row; },
                  threads);
    // The rows filed under the same key are the candidates. A pair apart
    // in fewer than l blocks is under several keys: it is taken under the
    // set of its blocks apart and the first others only.
    auto canonical = [&](int a, int b) {
        uint64_t apart = 0;
        int size = 0;
        for (int k = 0; k < blocks; k++) {
            if (terms[(size_t)a * blocks + k] != terms[(size_t)b * blocks + k]) {
                apart |= 1ull << k;
                size++;
            }
        }
        if (size > limit) return apart;
        for (int k = 0; size < limit; k++) {
            if (!((apart >> k) & 1u)) {
                apart |= 1ull << k;
                size++;
            }
        }
        return apart;
    };
    const size_t total = filed.size();
    const int chunks = std::max(1, std::min(ChunksOf(count), 1 << 12));
    std::vector<std::vector<DecidedPair>> found((size_t)chunks);
    ShareChunks(chunks, threads, [&](int chunk, int) {
        // The groups that begin in this chunk's share of the table.
        size_t p = total * (size_t)chunk / (size_t)chunks;
        const size_t to = total * ((size_t)chunk + 1) / (size_t)chunks;
        while (p > 0 && p < to && filed[p - 1].key == filed[p].key) p++;
        while (p < to) {
            size_t q = p + 1;
            while (q < total && filed[q].key == filed[p].key) q++;
            for (size_t i = p; i < q; i++) {
                const int a = filed[i].row;
                const long long length = rows.start[(size_t)a + 1] - rows.start[(size_t)a];
                for (size_t j = i + 1; j < q; j++) {
                    const int b = filed[j].row;
                    const long long apart = rows.start[(size_t)b + 1] - rows.start[(size_t)b] - length;
                    if (b == a || apart > limit || -apart > limit || canonical(a, b) != sets[(size_t)filed[i].set]) continue;
                    const unsigned char decision = DecideSparse(rows, a, b, rule);
                    if (decision != 0) found[(size_t)chunk].push_back({a, b, decision});
                }
            }
            p = q;
        }
    });
    for (std::vector<DecidedPair>& part : found) pairs->push_back(std::move(part));
    return true;
}

// Missing data not counted and a limit of 1 (see WildSets): whether the
// search applied (the columns allow the blocks). At a limit of 2 the sets
// leave so few blocks to agree on that the rows meet more than through the
// blocks (measured on SARS-CoV-2-like rows).
bool SearchWildAllButFew(const SparseRows& rows, const PairRule& rule, int threads, FoundPairs* pairs) {
    const int limit = rule.limit;
    const int blocks = std::min(WILD_BLOCKS, rows.columns);
    if (limit != 1 || blocks < limit + 2 * MOST_WILD_BLOCKS) return false;
    // The pairs of rows that hold no missing data: their plain differences
    // are all their differences.
    if (!SearchAllButFew(rows, rule, threads, pairs)) return false;
    const BlockIndex index = MakeBlockIndex(rows, blocks, true, rule.gapsAsFifthState, threads);
    const WildSets sets = MakeWildSets(index, rows.count, limit, threads);
    Search s = {&rows, &index, limit, WILD_SETS, rule, nullptr, nullptr, &sets};
    RunSearch(s, threads, pairs);
    return true;
}

// The pairs ordered by first, then second: counted out by first, then
// each row's pairs sorted. Each thread counts and places a share of the
// pairs; the places of each row follow the shares in order.
std::vector<DecidedPair> SortByRows(FoundPairs* found, int count, int threads) {
    std::vector<size_t> partStart(1, 0);
    for (const std::vector<DecidedPair>& part : *found) partStart.push_back(partStart.back() + part.size());
    const size_t total = partStart.back();
    const int shares = (int)std::max<size_t>(1, std::min<size_t>((size_t)threads, total / 4096 + 1));
    std::vector<std::vector<size_t>> at((size_t)shares, std::vector<size_t>((size_t)count));
    // Calls visit(pair) for the pairs of the share, in order.
    auto eachOfShare = [&](int share, auto visit) {
        const size_t begin = total * (size_t)share / (size_t)shares, end = total * ((size_t)share + 1) / (size_t)shares;
        size_t part = (size_t)(std::upper_bound(partStart.begin(), partStart.end(), begin) - partStart.begin()) - 1;
        for (size_t p = begin; p < end; p++) {
            while (p >= partStart[part + 1]) part++;
            visit((*found)[part][p - partStart[part]]);
        }
    };
    ShareChunks(shares, shares, [&](int share, int) {
        std::vector<size_t>& counted = at[(size_t)share];
        eachOfShare(share, [&](const DecidedPair& p) { counted[(size_t)p.first]++; });
    });
    std::vector<size_t> rowStart((size_t)count + 1, 0);
    size_t place = 0;
    for (int r = 0; r < count; r++) {
        rowStart[(size_t)r] = place;
        for (int share = 0; share < shares; share++) {
            const size_t counted = at[(size_t)share][(size_t)r];
            at[(size_t)share][(size_t)r] = place;
            place += counted;
        }
    }
    rowStart[(size_t)count] = place;
    std::vector<DecidedPair> pairs(total);
    ShareChunks(shares, shares, [&](int share, int) {
        std::vector<size_t>& next = at[(size_t)share];
        eachOfShare(share, [&](const DecidedPair& p) { pairs[next[(size_t)p.first]++] = p; });
    });
    FoundPairs().swap(*found);
    ShareChunks(ChunksOf(count), threads, [&](int chunk, int) {
        for (int a = chunk * CHUNK_ROWS; a < count && a < (chunk + 1) * CHUNK_ROWS; a++)
            std::sort(pairs.begin() + (long long)rowStart[(size_t)a], pairs.begin() + (long long)rowStart[(size_t)a + 1],
                      [](const DecidedPair& x, const DecidedPair& y) { return x.second < y.second; });
    });
    return pairs;
}

}  // namespace

std::vector<DecidedPair> DecideCandidatePairs(const char* const* codes, int count, int numColumns, int gapsAsFifthState,
                                              int countMissing, int connectionLimit, int threads) {
    if (count < 2) return std::vector<DecidedPair>();
    if (threads < 1) threads = 1;
    FoundPairs found;
    const SparseRows rows = MakeSparseRows(codes, count, numColumns, gapsAsFifthState, threads);
    const PairRule rule = {connectionLimit, countMissing, gapsAsFifthState};
    if (MissingDataCounts(countMissing)) {
        // Distinct rows are at distance 1 or more: within a limit of 1 or
        // more they share all blocks but limit, or (larger limits) one of
        // limit + 1 blocks exactly.
        if (connectionLimit >= 1 && !SearchAllButFew(rows, rule, threads, &found)) {
            const int blocks = connectionLimit < INT_MAX ? BlocksFor(connectionLimit, connectionLimit + 1, numColumns) : 0;
            SearchWith(rows, connectionLimit, blocks, false, LATER_ROWS, rule, threads, &found);
        }
        SearchWith(rows, 0, BlocksFor(0, WILD_BLOCKS, numColumns), true, FROM_MISSING, rule, threads, &found);
    } else {
        // The pairs within the limit include those that differ only by
        // missing data, which have no plain difference.
        const int tolerance = connectionLimit > 0 ? connectionLimit : 0;
        if (tolerance < 1 || !SearchWildAllButFew(rows, rule, threads, &found)) {
            const int wanted = tolerance < MOST_BLOCKS ? std::max(WILD_BLOCKS, 2 * (tolerance + 1)) : 0;
            SearchWith(rows, tolerance, BlocksFor(tolerance, wanted, numColumns), true, LATER_ROWS, rule, threads,
                       &found);
        }
    }
    std::vector<DecidedPair> pairs = SortByRows(&found, count, threads);
    pairs.erase(std::unique(pairs.begin(), pairs.end(),
                            [](const DecidedPair& x, const DecidedPair& y) {
                                return x.first == y.first && x.second == y.second;
                            }),
                pairs.end());
    return pairs;
}
