// The statistics table: one tab-separated row of figures per set of
// sequences, whole numbers as integers, the others with 8 significant
// digits, NA where a figure is not defined.
#include "analysis/statistics.h"
#include "output/output.h"
#include "base/run_state.h"

#include <vector>

namespace {

// The tab is written before the figure, so the row's first column must already stand in the file.
// %g drops trailing zeros: 0.5 stays 0.5.
void WriteReal(FILE* file, const Figure& figure) {
    if (figure.defined)
        fprintf(file, "\t%.8g", figure.value);
    else
        fputs("\tNA", file);
}

// Kept apart from WriteReal because %.8g would turn a count of 123456789 into 1.2345679e+08.
void WriteWhole(FILE* file, int defined, long long value) {
    if (defined)
        fprintf(file, "\t%lld", value);
    else
        fputs("\tNA", file);
}

}  // namespace

void WriteStatisticsTable(FILE* file, const StatisticsRow* rows, int count) {
    // These 14 names must keep the order of the writes in the loop below; nothing else ties a
    // figure to its column.
    fputs("group\tsequences\thaplotypes\thaplotype_diversity\thaplotype_diversity_sd\tsites\tsegregating_sites\t"
          "mean_differences\tnucleotide_diversity\tnucleotide_diversity_sd\ttheta_w\ttajima_d\ttajima_d_p\tfu_fs\n",
          file);
    for (int r = 0; r < count; r++) {
        const DiversityFigures& f = *rows[r].figures;
        fprintf(file, "%s\t%d\t%d", rows[r].group, f.sequences, f.haplotypes);
        WriteReal(file, f.haplotypeDiversity);
        WriteReal(file, f.haplotypeDiversitySd);
        // Both site counts hang on one flag, so they become NA together.
        WriteWhole(file, f.sitesDefined, f.sites);
        WriteWhole(file, f.sitesDefined, f.segregatingSites);
        WriteReal(file, f.meanDifferences);
        WriteReal(file, f.nucleotideDiversity);
        WriteReal(file, f.nucleotideDiversitySd);
        WriteReal(file, f.thetaW);
        WriteReal(file, f.tajimaD);
        WriteReal(file, f.tajimaDP);
        WriteReal(file, f.fuFs);
        fputc('\n', file);
    }
}

void WriteRunStatistics(FILE* file) {
    std::vector<StatisticsRow> rows;
    // Row 0 covers the whole run and row r the group r - 1: with three rows, groupNames[0] and
    // groupNames[1] are used. The rows only point at run.statistics.
    for (int r = 0; r < run.numStatisticsRows; r++)
        rows.push_back({r == 0 ? "all" : run.groupNames[r - 1], &run.statistics[r]});
    WriteStatisticsTable(file, rows.data(), (int)rows.size());
}
