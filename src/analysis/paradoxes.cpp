// Collapsing-paradox warnings: pairs of sequences that differ, but only by
// missing data.
#include "analysis/analysis.h"
#include "base/decimal_text.h"
#include "base/run_state.h"
#include "base/work_sharing.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The rows whose pairs one chunk of work lists, and the chunks each thread
// lists before the text is written out: the list of an alignment of 10^5
// rows may hold millions of pairs, and is never held whole.
const int CHUNK_ROWS = 256;
const int CHUNKS_AT_ONCE_PER_THREAD = 8;
// The pairs whose entries are written into the text at a time.
const int ENTRIES_AT_ONCE = 256;
// Each entry " [%d-%d]" is its sequence's beginning " [%d-" and its
// partner's ending "%d]", both copied whole from slots of SLOT bytes (the
// last byte of a slot holds the length of its text), so that each number
// is written once, not once per pair: a list may hold tens of millions of
// pairs.
const int SLOT = 16;
static_assert(3 + LONGEST_DECIMAL < SLOT && LONGEST_DECIMAL + 1 < SLOT, "a beginning or an ending fills its slot");

// Writes " [%d-" (beginning) or "%d]" of number into slot.
void FillSlot(char* slot, int number, bool beginning) {
    char* at = slot;
    if (beginning) {
        *at++ = ' ';
        *at++ = '[';
    }
    at = PutDecimal(at, number);
    *at++ = beginning ? '-' : ']';
    slot[SLOT - 1] = (char)(at - slot);
}

// The endings "%d]" of the sequence numbers 1 .. ntaxa, slot t - 1 for t.
std::vector<char> Endings() {
    std::vector<char> slots((size_t)run.ntaxa * SLOT);
    for (int t = 0; t < run.ntaxa; t++) FillSlot(&slots[(size_t)t * SLOT], t + 1, false);
    return slots;
}

// Appends to text the entries of the pairs of sequences that differ only by
// missing data, (i, j) with first <= i < last and j > i, in order.
void ListPairsOfRows(int first, int last, const char* endings, std::vector<char>* text, std::vector<int>* partners) {
    const bool fromLists = PastTheLimits() != 0;
    // The slack lets every copy move a whole slot.
    char entries[ENTRIES_AT_ONCE * 2 * SLOT];
    for (int i = first; i < last; i++) {
        if (fromLists) {
            // The pairs come from the lists of the pairs that are not 0.
            LaterPartners(i, PAIR_ONLY_MISSING, partners);
        } else {
            partners->clear();
            for (int j = i + 1; j < run.ntaxa; j++)
                if (DiffersOnlyByMissingData(i, j)) partners->push_back(j);
        }
        char beginning[SLOT];
        FillSlot(beginning, i + 1, true);
        const size_t beginningLength = (size_t)beginning[SLOT - 1];
        for (size_t p = 0; p < partners->size(); p += ENTRIES_AT_ONCE) {
            const size_t end = std::min(partners->size(), p + ENTRIES_AT_ONCE);
            char* at = entries;
            for (size_t q = p; q < end; q++) {
                const char* ending = endings + (size_t)(*partners)[q] * SLOT;
                memcpy(at, beginning, SLOT);
                at += beginningLength;
                memcpy(at, ending, SLOT);
                at += ending[SLOT - 1];
            }
            text->insert(text->end(), entries, at);
        }
    }
}

}  // namespace

void CheckParadoxes(FILE* stream) {
    run.hasWarnings = 0;
    const int threads = run.settings.threads > 1 ? run.settings.threads : 1;
    const int chunks = (run.ntaxa + CHUNK_ROWS - 1) / CHUNK_ROWS;
    const int atOnce = threads * CHUNKS_AT_ONCE_PER_THREAD;
    // With threads, the texts of one round are written out while the next
    // round is listed into the other set.
    const int sets = threads > 1 ? 2 : 1;
    std::vector<std::vector<char>> texts[2];
    for (int set = 0; set < sets; set++) texts[set].resize((size_t)std::min(atOnce, chunks));
    std::vector<std::vector<int>> partners((size_t)threads);
    const std::vector<char> endings = Endings();
    auto writeOut = [stream](const std::vector<std::vector<char>>& round, int count) {
        for (int c = 0; c < count; c++) {
            const std::vector<char>& text = round[(size_t)c];
            if (text.empty()) continue;
            // "...missing data: %s. See the readme file.\n\n", with the
            // entries written as they are listed.
            if (run.hasWarnings == 0) {
                fprintf(stream, "\nThere may be collapsing paradoxes, because some sequence ");
                fprintf(stream, "pairs differ only by missing data: ");
                run.hasWarnings = 1;
            }
            fwrite(text.data(), 1, text.size(), stream);
        }
    };
    std::thread writer;
    for (int start = 0, set = 0; start < chunks; start += atOnce, set = (set + 1) % sets) {
        const int count = std::min(atOnce, chunks - start);
        std::vector<std::vector<char>>& round = texts[set];
        ShareChunks(count, threads, [&](int c, int thread) {
            const int first = (start + c) * CHUNK_ROWS;
            round[(size_t)c].clear();
            ListPairsOfRows(first, std::min(first + CHUNK_ROWS, run.ntaxa), endings.data(), &round[(size_t)c],
                            &partners[(size_t)thread]);
        });
        if (writer.joinable()) writer.join();
        if (sets == 1) {
            writeOut(round, count);
            continue;
        }
        try {
            writer = std::thread(writeOut, std::cref(round), count);
        } catch (const std::system_error&) {
            writeOut(round, count);
        }
    }
    if (writer.joinable()) writer.join();

    if (run.hasWarnings == 1)
        fprintf(stream, ". See the readme file.\n\n");
    else
        fprintf(stream, "\nThere are no warnings");
}
