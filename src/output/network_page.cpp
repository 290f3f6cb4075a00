// The network page of --html: one HTML file holding the run's picture as
// the SVG file has it, the haplotypes' counts and members as data, and the
// script and style that make the picture movable. It loads nothing from
// anywhere: its policy forbids every request but its own inline parts.
#include "base/run_state.h"
#include "input/input.h"
#include "output/network_drawing.h"
#include "output/output.h"

#include <cstring>
#include <vector>

namespace {

// text as a JSON string: the markup characters as escapes too, so that no
// name can end the script element that holds the data; bytes that do not
// form UTF-8 as U+FFFD.
void WriteJsonText(FILE* file, const char* text) {
    fputc('"', file);
    for (const unsigned char* s = (const unsigned char*)text; *s != 0;) {
        const unsigned char byte = *s;
        if (byte >= 0x80) {
            const int length = Utf8SequenceLength(s);
            if (length == 0) {
                fputs("\\ufffd", file);
                s++;
            } else {
                fwrite(s, 1, (size_t)length, file);
                s += length;
            }
            continue;
        }
        if (byte == '"' || byte == '\\')
            fprintf(file, "\\%c", byte);
        else if (byte < 0x20 || byte == '<' || byte == '>' || byte == '&')
            fprintf(file, "\\u%04x", byte);
        else
            fputc(byte, file);
        s++;
    }
    fputc('"', file);
}

// The last part of a path.
const char* BaseName(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

// What the page's panel shows: per haplotype its number, frequency,
// counted sequences, counts per group and members' names.
void WritePageData(FILE* file) {
    const int groups = run.sequenceGroup != nullptr ? run.numGroups : 0;
    std::vector<int> counted((size_t)run.numHaplotypes, 0);
    std::vector<int> groupCounts((size_t)run.numHaplotypes * (size_t)groups, 0);
    for (int t = 0; t < run.ntaxa; t++) {
        const int h = run.countedHaplotype[t];
        counted[(size_t)h]++;
        if (groups > 0) groupCounts[(size_t)h * (size_t)groups + (size_t)run.sequenceGroup[t]]++;
    }
    fputs("{\"file\":", file);
    WriteJsonText(file, BaseName(run.haplotypeFile));
    fputs(",\"groups\":[", file);
    for (int g = 0; g < groups; g++) {
        if (g > 0) fputc(',', file);
        WriteJsonText(file, run.groupNames[g]);
    }
    fputs("],\n\"haplotypes\":[\n", file);
    char name[NAME_SIZE];
    for (int h = 0; h < run.numHaplotypes; h++) {
        fprintf(file, "%s{\"number\":%d,\"frequency\":%d,\"counted\":%d,\"groups\":[", h > 0 ? ",\n" : "", h + 1,
                run.hapFreq[h], counted[(size_t)h]);
        for (int g = 0; g < groups; g++) fprintf(file, "%s%d", g > 0 ? "," : "", groupCounts[(size_t)h * groups + g]);
        fputs("],\"members\":[", file);
        for (int m = run.memberStart[h]; m < run.memberStart[h + 1]; m++) {
            if (m > run.memberStart[h]) fputc(',', file);
            PlainName(&run.alignment[run.haplotypeMembers[m]], name);
            WriteJsonText(file, name);
        }
        fputs("]}", file);
    }
    fputs("\n]}", file);
}

}  // namespace

void WriteNetworkPage(FILE* file, const char* svg, size_t svgSize) {
    // The picture without its XML declaration, which an HTML page has no
    // place for.
    const char* declarationEnd = svgSize > 5 && strncmp(svg, "<?xml", 5) == 0 ? strstr(svg, "?>") : nullptr;
    size_t skip = 0;
    if (declarationEnd != nullptr) {
        skip = (size_t)(declarationEnd - svg) + 2;
        if (skip < svgSize && svg[skip] == '\n') skip++;
    }
    fputs("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
          "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
          "script-src 'unsafe-inline'; img-src data: blob:\">\n"
          "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>Haplotype network of ",
          file);
    WriteXmlText(file, run.infile);
    fputs("</title>\n<style>\n", file);
    fputs(NETWORK_PAGE_STYLE, file);
    // The picture is drawn once the script has made it movable; without a
    // script, at once.
    fputs("</style>\n<noscript><style>#stage { content-visibility: visible; }</style></noscript>\n"
          "</head>\n<body>\n<div id=\"toolbar\">\n"
          "<button id=\"fit\" type=\"button\">Fit</button>\n"
          "<button id=\"undo\" type=\"button\" disabled>Undo</button>\n"
          "<input id=\"search\" type=\"search\" placeholder=\"Find a sequence\" aria-label=\"Find a sequence\">\n"
          "<span id=\"search-result\"></span>\n"
          "<button id=\"download-svg\" type=\"button\">Download SVG</button>\n"
          "<button id=\"download-layout\" type=\"button\">Download layout</button>\n"
          "<span id=\"hint\">wheel: zoom; drag: move or pan; shift-drag: select</span>\n"
          "</div>\n<div id=\"stage\">\n",
          file);
    WriteBytesStraight(file, svg + skip, svgSize - skip);
    fputs("</div>\n<aside id=\"panel\" hidden></aside>\n<div id=\"tip\" hidden></div>\n"
          "<script type=\"application/json\" id=\"network-data\">",
          file);
    WritePageData(file);
    fputs("</script>\n<script>\n", file);
    fputs(NETWORK_PAGE_SCRIPT, file);
    fputs("</script>\n</body>\n</html>\n", file);
}
