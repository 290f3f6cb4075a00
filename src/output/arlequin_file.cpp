// The Arlequin project: the haplotypes by their representatives' codes, and
// one sample per group holding its sequences per haplotype, each sequence
// counted once (run.countedHaplotype).
#include "output/output.h"
#include "base/run_state.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// A name in quotes: a '"' inside it is written as ', a line end as a blank.
void WriteQuoted(FILE* file, const char* name) {
    fputc('"', file);
    for (const char* c = name; *c != '\0'; c++) fputc(*c == '"' ? '\'' : *c == '\n' || *c == '\r' ? ' ' : *c, file);
    fputc('"', file);
}

// The input file's name, without its folders.
const char* InputName() {
    const char* slash = strrchr(run.infile, '/');
    return slash != nullptr && slash[1] != '\0' ? slash + 1 : run.infile;
}

int HaplotypeField(char* field, int t) {
    // A representative is counted in its own haplotype.
    return snprintf(field, REPRESENTATIVE_FIELD_SIZE, "      H%d ", run.countedHaplotype[t] + 1);
}

}  // namespace

void WriteArlequinProject(FILE* file) {
    const int grouped = run.sequenceGroup != nullptr;
    const int samples = grouped ? run.numGroups : 1;
    // counts[h * samples + g]: the sequences of sample g counted in haplotype h.
    std::vector<int> counts((size_t)run.numHaplotypes * (size_t)samples, 0);
    std::vector<int> sizes((size_t)samples, 0);
    for (int t = 0; t < run.ntaxa; t++) {
        const int g = grouped ? run.sequenceGroup[t] : 0;
        counts[(size_t)run.countedHaplotype[t] * (size_t)samples + (size_t)g]++;
        sizes[(size_t)g]++;
    }
    std::vector<const char*> names((size_t)samples, InputName());
    if (grouped)
        for (int g = 0; g < samples; g++) names[(size_t)g] = run.groupNames[g];

    fputs("[Profile]\n  Title=", file);
    std::string title = std::string(InputName()) + " haplotypes";
    WriteQuoted(file, title.c_str());
    fprintf(file, "\n  NbSamples=%d\n  DataType=DNA\n  GenotypicData=0\n  LocusSeparator=NONE\n  MissingData='?'\n",
            samples);

    fputs("\n[Data]\n  [[HaplotypeDefinition]]\n    HaplListName=\"haplotypes\"\n    HaplList={\n", file);
    WriteRepresentativeRows(file, HaplotypeField);
    fputs("    }\n", file);

    fputs("\n  [[Samples]]\n", file);
    for (int g = 0; g < samples; g++) {
        fputs("    SampleName=", file);
        WriteQuoted(file, names[(size_t)g]);
        fprintf(file, "\n    SampleSize=%d\n    SampleData={\n", sizes[(size_t)g]);
        for (int h = 0; h < run.numHaplotypes; h++) {
            int count = counts[(size_t)h * (size_t)samples + (size_t)g];
            if (count > 0) fprintf(file, "      H%d %d\n", h + 1, count);
        }
        fputs("    }\n", file);
    }

    fputs("\n  [[Structure]]\n    StructureName=\"all groups\"\n    NbGroups=1\n    Group={\n", file);
    for (int g = 0; g < samples; g++) {
        fputs("      ", file);
        WriteQuoted(file, names[(size_t)g]);
        fputc('\n', file);
    }
    fputs("    }\n", file);
}
