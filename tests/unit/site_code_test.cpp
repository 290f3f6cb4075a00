// The site-code rule over every byte value.
#include "input/input.h"
#include "base/text_stream.h"
#include "unit_fixtures.h"

#include <cstring>

namespace {

struct StoredCode {
    char code;
    int isGapped;
    int isMissing;
    int isAmbiguous;
};

// What a code read for the first sequence turns into.
StoredCode ExpectedInFirstSequence(int byte) {
    switch (byte) {
        case 'A': case 'a': return {'A', 0, 0, 0};
        case 'C': case 'c': return {'C', 0, 0, 0};
        case 'G': case 'g': return {'G', 0, 0, 0};
        case 'T': case 't': case 'U': case 'u': return {'T', 0, 0, 0};
        case '-': return {'-', 1, 0, 0};
        case '?': return {'?', 0, 1, 0};
        default: return {'?', 0, 0, 1};  // '.' included: nothing to copy from
    }
}

TEST(SiteCodeRule, EveryByteValue) {
    ResetRun();
    // Site b of each alignment receives byte b. In the second sequence the
    // first holds T everywhere, so a copied '.' shows as T with no flag.
    SequenceRecord* first = AllocateAlignment(1, 256, "alignment");
    SequenceRecord* later = AllocateAlignment(2, 256, "alignment");
    for (int b = 0; b < 256; b++) {
        StoreSiteCode(first, 0, b, b);
        StoreSiteCode(later, 0, b, 'T');
        StoreSiteCode(later, 1, b, b);
    }
    for (int b = 0; b < 256; b++) {
        SCOPED_TRACE("byte " + std::to_string(b));
        StoredCode expected = ExpectedInFirstSequence(b);
        EXPECT_EQ(first[0].site[b], expected.code);
        EXPECT_EQ(first->isGapped[b], expected.isGapped);
        EXPECT_EQ(first->isMissing[b], expected.isMissing);
        EXPECT_EQ(first->isAmbiguous[b], expected.isAmbiguous);

        if (b == '.') expected = {'T', 0, 0, 0};
        EXPECT_EQ(later[0].site[b], 'T');
        EXPECT_EQ(later[1].site[b], expected.code);
        EXPECT_EQ(later->isGapped[b], expected.isGapped);
        EXPECT_EQ(later->isMissing[b], expected.isMissing);
        EXPECT_EQ(later->isAmbiguous[b], expected.isAmbiguous);
    }
    // Flags live in record 0 only.
    EXPECT_EQ(later[1].isGapped, nullptr);
    EXPECT_EQ(later[1].isMissing, nullptr);
    EXPECT_EQ(later[1].isAmbiguous, nullptr);
}

TEST(SiteCodeRule, DotCopiesWhatTheFirstSequenceStored) {
    ResetRun();
    // Sequence 0 holds - ? ? A (the second ? from an ambiguous n); a . in
    // sequence 2 copies each and sets nothing of its own.
    SequenceRecord* alignment = AllocateAlignment(3, 4, "alignment");
    const char first[] = "-?nA";
    for (int s = 0; s < 4; s++) {
        StoreSiteCode(alignment, 0, s, first[s]);
        StoreSiteCode(alignment, 1, s, 'C');
        StoreSiteCode(alignment, 2, s, '.');
    }
    EXPECT_EQ(std::string(alignment[2].site, 4), "-??A");
    const int gapped[] = {1, 0, 0, 0}, missing[] = {0, 1, 0, 0}, ambiguous[] = {0, 0, 1, 0};
    for (int s = 0; s < 4; s++) {
        EXPECT_EQ(alignment->isGapped[s], gapped[s]) << "site " << s;
        EXPECT_EQ(alignment->isMissing[s], missing[s]) << "site " << s;
        EXPECT_EQ(alignment->isAmbiguous[s], ambiguous[s]) << "site " << s;
    }
}

TEST(SiteCodeRule, DotCopiesWhatTheRuleMakesOfAFirstRowStillAsWritten) {
    // The first row stands whole on its line, so it is read where it lies
    // and the rule is applied to it only after the whole file is read; the
    // second holds a blank, so its dots are stored one by one before that.
    // (The letters no nucleotide code uses refuse the file: left out.)
    std::string first, dots;
    for (int b = 0; b < 256; b++) {
        if (IsWhiteSpace(b) || (b > 0 && b < 128 && strchr("EFIJLOPQZ", ToUpper(b)) != nullptr)) continue;
        first += (char)b;
        dots += '.';
    }
    dots.insert(dots.size() / 2, " ");
    ResetRun();
    SequenceRecord* alignment = ReadInput("2 " + std::to_string(first.size()) + "\nfirst     " + first +
                                          "\nsecond    " + dots + "\n");
    for (size_t s = 0; s < first.size(); s++) {
        int byte = (unsigned char)first[s];
        SCOPED_TRACE("byte " + std::to_string(byte));
        EXPECT_EQ(alignment[0].site[s], ExpectedInFirstSequence(byte).code);
        EXPECT_EQ(alignment[1].site[s], ExpectedInFirstSequence(byte).code);
    }
}

}  // namespace
