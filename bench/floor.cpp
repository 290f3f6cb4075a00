// The reading floor: the least work any program must do to have a PHYLIP
// alignment in memory. It maps the file, reads the two counts, and copies
// every row's codes (white space dropped) into one ntaxa x nsites block,
// block after block for interleaved files. No checks beyond staying inside
// the file, no code translation, no output but a checksum that keeps the
// copy from being optimised away.
//
//   floor FILE.phy
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

inline bool IsSpace(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s FILE.phy\n", argv[0]);
        return 2;
    }
    int fd = open(argv[1], O_RDONLY);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0 || status.st_size == 0) {
        perror(argv[1]);
        return 1;
    }
    size_t size = (size_t)status.st_size;
    const unsigned char* data = (const unsigned char*)mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) {
        perror("mmap");
        return 1;
    }
    madvise((void*)data, size, MADV_SEQUENTIAL);
    const unsigned char* p = data;
    const unsigned char* end = data + size;

    char* cursor;
    long ntaxa = strtol((const char*)p, &cursor, 10);
    long nsites = strtol(cursor, &cursor, 10);
    if (ntaxa <= 0 || nsites <= 0) {
        fprintf(stderr, "bad header\n");
        return 1;
    }
    p = (const unsigned char*)memchr(p, '\n', size);
    p = p ? p + 1 : end;

    unsigned char* rows = (unsigned char*)malloc((size_t)ntaxa * (size_t)nsites);
    char (*names)[50] = (char (*)[50])calloc((size_t)ntaxa, 50);
    if (!rows || !names) return 1;

    long blockStart = 0;
    bool firstBlock = true;
    while (blockStart < nsites && p < end) {
        long blockEnd = blockStart;
        for (long t = 0; t < ntaxa && p < end; t++) {
            while (p < end && IsSpace(*p)) p++;
            if (firstBlock) {
                const unsigned char* nameStart = p;
                while (p < end && !IsSpace(*p)) p++;
                size_t length = (size_t)(p - nameStart);
                memcpy(names[t], nameStart, length < 49 ? length : 49);
            }
            const unsigned char* lineEnd = (const unsigned char*)memchr(p, '\n', (size_t)(end - p));
            if (!lineEnd) lineEnd = end;
            unsigned char* out = rows + (size_t)t * (size_t)nsites;
            long position = blockStart;
            while (p < lineEnd && IsSpace(*p)) p++;
            size_t span = p < lineEnd ? (size_t)(lineEnd - p) : 0;
            if ((long)span <= nsites - position && !memchr(p, ' ', span)) {
                // The usual sequential row: one unbroken run of codes.
                size_t length = span;
                while (length > 0 && IsSpace(p[length - 1])) length--;
                memcpy(out + position, p, length);
                position += (long)length;
            } else {
                for (; p < lineEnd; p++)
                    if (!IsSpace(*p) && position < nsites) out[position++] = *p;
            }
            p = lineEnd < end ? lineEnd + 1 : end;
            blockEnd = position;
        }
        blockStart = blockEnd;
        firstBlock = false;
    }

    unsigned long long checksum = 0;
    for (long t = 0; t < ntaxa; t++) {
        const unsigned char* row = rows + (size_t)t * (size_t)nsites;
        checksum = checksum * 1099511628211ULL + row[0] + row[nsites / 2] + row[nsites - 1] + (unsigned char)names[t][0];
    }
    printf("%ld taxa, %ld sites read; checksum %llx\n", ntaxa, blockStart, checksum);
    return 0;
}
