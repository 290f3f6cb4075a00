// The network picture as SVG 1.1: title, links with their tick marks,
// circles with their labels, and the legend. Lengths in tenths of a pixel,
// written as decimals.
#include "analysis/analysis.h"
#include "analysis/network_methods.h"
#include "output/network_drawing.h"
#include "output/output.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

namespace {

const long long MARGIN = 200;
const long long TITLE_SIZE = 160, SUBTITLE_SIZE = 120, LEGEND_SIZE = 110, STEPS_SIZE = 100;
const long long TITLE_HEIGHT = 600;  // both title lines and the space below them
const long long LEGEND_GAP = 300;    // between the network and the legend
const long long TICK_HALF = 55;
const long long LABEL_SIZE_HIGH = 130, LABEL_SIZE_LOW = 70;
const int MOST_TICKS = 10;
const char* const LINK_COLOUR = "#4d4d4d";
const char* const FILL_COLOUR = "#9ecae1";
const char* const EDGE_COLOUR = "#2c6a9e";
const char* const PIE_EDGE_COLOUR = "#333333";
const char* const FONT = "Helvetica, Arial, sans-serif";
// Medians and intermediates: small dots in the colour of the lines.
const long long DOT_RADIUS = 35;

// The document is gathered here and written in large pieces: a dense
// network is millions of numbers, and a stdio call for each of them would
// take most of the run.
struct SvgOut {
    FILE* file;
    std::vector<char> text;
    size_t used;
};

const size_t MOST_FORMATTED = 512;  // longer than any line that Format writes

void Flush(SvgOut* out) {
    if (out->used > 0) fwrite(out->text.data(), 1, out->used, out->file);
    out->used = 0;
}

// Room for size more bytes at out->text + out->used.
void MakeRoom(SvgOut* out, size_t size) {
    if (out->used + size > out->text.size()) Flush(out);
}

void Put(SvgOut* out, const char* text) {
    const size_t size = strlen(text);
    if (size > out->text.size()) {
        Flush(out);
        fwrite(text, 1, size, out->file);
        return;
    }
    MakeRoom(out, size);
    memcpy(out->text.data() + out->used, text, size);
    out->used += size;
}

void PutChar(SvgOut* out, char c) {
    MakeRoom(out, 1);
    out->text[out->used++] = c;
}

// printf into the buffer, for the parts written once.
void Format(SvgOut* out, const char* format, ...) {
    MakeRoom(out, MOST_FORMATTED);
    va_list arguments;
    va_start(arguments, format);
    const int size = vsnprintf(out->text.data() + out->used, MOST_FORMATTED, format, arguments);
    va_end(arguments);
    if (size > 0) out->used += std::min((size_t)size, MOST_FORMATTED - 1);
}

// WriteXmlText writes to the file itself.
void PutXmlText(SvgOut* out, const char* text) {
    Flush(out);
    WriteXmlText(out->file, text);
}

// Writes value in decimal at p and returns the end; with pointAt > 0, a
// point before its last pointAt digits, zeros filling in (5 and 1 give
// "0.5").
char* DecimalAt(char* p, long long value, int pointAt) {
    char digits[24];
    int count = 0;
    unsigned long long rest = value < 0 ? 0ULL - (unsigned long long)value : (unsigned long long)value;
    do {
        digits[count++] = (char)('0' + rest % 10);
        rest /= 10;
    } while (rest != 0 || count <= pointAt);
    if (value < 0) *p++ = '-';
    while (count > 0) {
        if (count == pointAt) *p++ = '.';
        *p++ = digits[--count];
    }
    return p;
}

void PutInteger(SvgOut* out, long long value) {
    MakeRoom(out, 24);
    out->used = (size_t)(DecimalAt(out->text.data() + out->used, value, 0) - out->text.data());
}

// Tenths as a decimal: 1234 as "123.4", 1230 as "123", -5 as "-0.5".
void PrintTenths(SvgOut* out, long long value) {
    MakeRoom(out, 24);
    char* at = out->text.data() + out->used;
    out->used = (size_t)((value % 10 == 0 ? DecimalAt(at, value / 10, 0) : DecimalAt(at, value, 1)) - out->text.data());
}

// "name="value"" with value in tenths, after a blank.
void PrintLength(SvgOut* out, const char* name, long long value) {
    PutChar(out, ' ');
    Put(out, name);
    Put(out, "=\"");
    PrintTenths(out, value);
    PutChar(out, '"');
}

// The multiple of ten at or below value.
long long FloorTen(long long value) { return value >= 0 ? value / 10 * 10 : -((-value + 9) / 10 * 10); }

int DigitCount(long long n) {
    int digits = 1;
    for (n = n < 0 ? -n : n; n >= 10; n /= 10) digits++;
    return digits;
}

// Text width guessed from the characters: 0.6 of the font size each, about
// the mean of a sans-serif face; continuation bytes of UTF-8 do not count.
long long TextWidth(const char* text, long long fontSize) {
    long long characters = 0;
    for (const unsigned char* s = (const unsigned char*)text; *s != 0; s++)
        if ((*s & 0xC0) != 0x80) characters++;
    return characters * fontSize * 6 / 10;
}

// The frequencies the legend shows: the largest, then rounder values each
// at most a quarter of the one before, down to 1.
std::vector<int> LegendFrequencies(int largest) {
    static const int ROUND[] = {500, 200, 100, 50, 20, 10, 5, 2};
    std::vector<int> shown = {largest};
    for (int value : ROUND)
        if (value * 4 <= shown.back()) shown.push_back(value);
    if (shown.back() != 1) shown.push_back(1);
    std::reverse(shown.begin(), shown.end());
    return shown;
}

// The legend, measured from its top left corner: with groups, each group's
// colour and size a line; then the circles of the chosen frequencies nested
// on one bottom point, each labelled at the height of its top (labels
// pushed down where they would touch), then a sample link with a tick and
// one with a number.
struct Legend {
    std::vector<std::string> colours;  // one per group
    long long groupsHeight;
    std::vector<int> frequencies;  // largest first
    std::vector<long long> radius;
    std::vector<long long> labelY;
    long long circleX, circleBottom, labelX;
    long long sizesTop;
    long long tickY, numberY, notesX;
    long long width, height;
};

const char* const GROUPS_HEADING = "Groups (sequences)";
const char* const LEGEND_HEADING = "Sequences per haplotype";
const char* const TICK_NOTE = "one tick mark per differing site";
const char* const NUMBER_NOTE = "more than 10: the number of sites";
const long long SAMPLE_LINE = 300;
const long long SWATCH = 110, GROUP_LINE = LEGEND_SIZE * 14 / 10;

Legend MeasureLegend(long long unitRadius, int largestCount, const NetworkGroups* groups) {
    Legend legend;
    legend.groupsHeight = 0;
    long long groupsWidth = 0;
    if (groups != nullptr) {
        legend.colours = GroupColours(groups->groupCount);
        groupsWidth = TextWidth(GROUPS_HEADING, LEGEND_SIZE);
        for (int g = 0; g < groups->groupCount; g++)
            groupsWidth = std::max(groupsWidth, SWATCH + 80 + TextWidth(groups->names[g], LEGEND_SIZE) +
                                                    (DigitCount(groups->sizes[g]) + 3) * LEGEND_SIZE * 6 / 10);
        legend.groupsHeight = LEGEND_SIZE + 100 + groups->groupCount * GROUP_LINE + 200;
    }
    legend.sizesTop = legend.groupsHeight;
    legend.frequencies = LegendFrequencies(largestCount);
    std::reverse(legend.frequencies.begin(), legend.frequencies.end());
    for (int f : legend.frequencies) legend.radius.push_back(CircleRadius(unitRadius, f));
    const long long largest = legend.radius[0];
    const long long circlesTop = legend.sizesTop + LEGEND_SIZE + 120;
    legend.circleX = largest;
    legend.circleBottom = circlesTop + 2 * largest;
    legend.labelX = 2 * largest + 120;
    long long lowest = 0, widestLabel = 0;
    for (size_t k = 0; k < legend.radius.size(); k++) {
        // A label's middle at its circle's top, or a line below the one before.
        long long y = legend.circleBottom - 2 * legend.radius[k];
        if (k > 0) y = std::max(y, legend.labelY[k - 1] + LEGEND_SIZE * 12 / 10);
        legend.labelY.push_back(y);
        lowest = std::max(lowest, y + LEGEND_SIZE / 2);
        widestLabel = std::max(widestLabel, (long long)DigitCount(legend.frequencies[k]) * LEGEND_SIZE * 6 / 10);
    }
    legend.tickY = std::max(legend.circleBottom, lowest) + 250;
    legend.numberY = legend.tickY + 250;
    legend.notesX = SAMPLE_LINE + 100;
    legend.width = std::max(
        std::max(groupsWidth, std::max(TextWidth(LEGEND_HEADING, LEGEND_SIZE), legend.labelX + widestLabel)),
        legend.notesX + std::max(TextWidth(TICK_NOTE, LEGEND_SIZE), TextWidth(NUMBER_NOTE, LEGEND_SIZE)));
    legend.height = legend.numberY + LEGEND_SIZE;
    return legend;
}

// "1 haplotype", "2 haplotypes".
void PutCount(SvgOut* out, int count, const char* one, const char* many) {
    PutInteger(out, count);
    PutChar(out, ' ');
    Put(out, count == 1 ? one : many);
}

void WriteTitle(SvgOut* out, const NetworkPicture* picture) {
    Format(out, "<text x=\"%lld\" y=\"%lld\" font-size=\"%lld\" font-weight=\"bold\">Haplotype network of ",
           MARGIN / 10, (MARGIN + TITLE_SIZE) / 10, TITLE_SIZE / 10);
    PutXmlText(out, picture->inputName);
    Format(out, "</text>\n<text x=\"%lld\" y=\"%lld\" font-size=\"%lld\" fill=\"#333333\">", MARGIN / 10,
           (MARGIN + TITLE_SIZE + 100 + SUBTITLE_SIZE) / 10, SUBTITLE_SIZE / 10);
    PutCount(out, picture->sequences, "sequence", "sequences");
    Put(out, ", ");
    PutCount(out, picture->sites, "site", "sites");
    Put(out, ", ");
    PutCount(out, picture->variableSites, "variable site", "variable sites");
    Put(out, ", ");
    PutCount(out, picture->haplotypeCount, "haplotype", "haplotypes");
    const NetworkMethodPart* method = picture->method;
    if (method != nullptr) {
        Put(out, "; ");
        PutCount(out, method->sitesUsed, "site used", "sites used");
        Put(out, ", ");
        PutInteger(out, method->sitesLeftOut);
        Put(out, " left out");
        if (method->limit >= 0) {
            Put(out, "; ");
            PutCount(out, method->networkCount, "network", "networks");
            Put(out, " (limit ");
            PutCount(out, method->limit, "step", "steps");
            PutChar(out, ')');
        }
    }
    Put(out, "</text>\n");
}

void PutVertexName(SvgOut* out, const NetworkPicture* picture, const VertexNames& names, int v) {
    if (v < picture->haplotypeCount) {
        PutInteger(out, picture->haplotypes[v].number);
        return;
    }
    PutChar(out, names.prefix[(size_t)(v - picture->haplotypeCount)]);
    PutInteger(out, names.ordinal[(size_t)(v - picture->haplotypeCount)]);
}

VertexNames NamesOf(const NetworkPicture* picture) {
    if (picture->method == nullptr) return {};
    return NameUnsampledVertices(picture->method->unsampledKind, picture->method->unsampledCount);
}

// The point at distance along from a towards b, length being |ab|, moved
// sideways by across (to the left of the direction of travel in page
// coordinates, where y grows downwards).
NetworkPoint AlongLine(NetworkPoint a, NetworkPoint b, long long length, long long along, long long across) {
    const long long ux = b.x - a.x, uy = b.y - a.y;
    return {a.x + RoundedDivide(ux * along + uy * across, length),
            a.y + RoundedDivide(uy * along - ux * across, length)};
}

// "x y" in a path's data.
void PutPoint(SvgOut* out, long long x, long long y) {
    PrintTenths(out, x);
    PutChar(out, ' ');
    PrintTenths(out, y);
}

// " M x1 y1 L x2 y2" in a path's data.
void WriteSegment(SvgOut* out, long long x1, long long y1, long long x2, long long y2) {
    Put(out, " M");
    PutPoint(out, x1, y1);
    Put(out, " L");
    PutPoint(out, x2, y2);
}

// One path per link: its line, then a tick mark per step up to MOST_TICKS,
// each a move to one end and a line relative to it. A dense network has
// hundreds of thousands of links, so every byte of a link counts.
void WriteLinks(SvgOut* out, const NetworkPicture* picture, const std::vector<NetworkPoint>& at,
                const std::vector<long long>& radius) {
    const VertexNames names = NamesOf(picture);
    Format(out, "<g class=\"lines\" stroke=\"%s\" stroke-width=\"1.5\" stroke-linecap=\"round\" fill=\"none\">\n",
           LINK_COLOUR);
    for (int k = 0; k < picture->linkCount; k++) {
        const NetworkLink& link = picture->links[k];
        const NetworkPoint a = at[link.a], b = at[link.b];
        const bool inOrder = EndComesFirst(picture->haplotypes, picture->haplotypeCount, link.a, link.b);
        Put(out, "<path class=\"link\" data-link=\"");
        PutVertexName(out, picture, names, inOrder ? link.a : link.b);
        PutChar(out, ' ');
        PutVertexName(out, picture, names, inOrder ? link.b : link.a);
        Put(out, "\" data-steps=\"");
        PutInteger(out, link.steps);
        Put(out, "\" d=\"M");
        PutPoint(out, a.x, a.y);
        PutChar(out, 'L');
        PutPoint(out, b.x, b.y);
        const long long length = VectorLength(b.x - a.x, b.y - a.y);
        if (link.steps >= 1 && link.steps <= MOST_TICKS && length > 0) {
            // Ticks spread evenly over the part of the line between the circles.
            const long long start = radius[link.a], shown = std::max(length - radius[link.a] - radius[link.b], 0LL);
            for (int t = 1; t <= link.steps; t++) {
                const long long along = start + shown * t / (link.steps + 1);
                const NetworkPoint p = AlongLine(a, b, length, along, TICK_HALF);
                const NetworkPoint q = AlongLine(a, b, length, along, -TICK_HALF);
                PutChar(out, 'M');
                PutPoint(out, p.x, p.y);
                PutChar(out, 'l');
                PutPoint(out, q.x - p.x, q.y - p.y);
            }
        }
        Put(out, "\"/>\n");
    }
    Put(out, "</g>\n");
}

// The number of steps beside links that carry no ticks: halfway between the
// circles, on the side above the line, over a white outline drawn first so
// that it reads across other lines.
void WriteStepNumbers(SvgOut* out, const NetworkPicture* picture, const std::vector<NetworkPoint>& at,
                      const std::vector<long long>& radius) {
    Format(out, "<g class=\"step-numbers\" font-size=\"%lld\" text-anchor=\"middle\" fill=\"%s\">\n", STEPS_SIZE / 10,
            LINK_COLOUR);
    for (int k = 0; k < picture->linkCount; k++) {
        const NetworkLink& link = picture->links[k];
        if (link.steps >= 1 && link.steps <= MOST_TICKS) continue;
        NetworkPoint a = at[link.a], b = at[link.b];
        long long ra = radius[link.a], rb = radius[link.b];
        // Travelling left to right puts "left of the direction" above.
        if (b.x < a.x || (b.x == a.x && b.y < a.y)) std::swap(a, b), std::swap(ra, rb);
        const long long length = VectorLength(b.x - a.x, b.y - a.y);
        if (length == 0) continue;
        const long long middle = ra + std::max(length - ra - rb, 0LL) / 2;
        const NetworkPoint p = AlongLine(a, b, length, middle, 40 + STEPS_SIZE / 2);
        for (int pass = 0; pass < 2; pass++) {
            Put(out, pass == 0 ? "<text stroke=\"#ffffff\" stroke-width=\"3\" stroke-linejoin=\"round\"" : "<text");
            PrintLength(out, "x", p.x);
            PrintLength(out, "y", p.y + STEPS_SIZE * 35 / 100);
            PutChar(out, '>');
            PutInteger(out, link.steps);
            Put(out, "</text>\n");
        }
    }
    Put(out, "</g>\n");
}

const int MOST_NAMES_IN_TITLE = 20;

// The title a browser shows over a circle: "Haplotype 3, 12 sequences
// (11 counted here), represented by A; Lyon 5, Paris 6: A, B, ... and 2
// more".
void WriteCircleTitle(SvgOut* out, const NetworkPicture* picture, int h) {
    const NetworkHaplotype& haplotype = picture->haplotypes[h];
    Put(out, "<title>Haplotype ");
    PutInteger(out, haplotype.number);
    Put(out, ", ");
    PutCount(out, haplotype.frequency, "sequence", "sequences");
    if (haplotype.count != haplotype.frequency) {
        Put(out, " (");
        PutInteger(out, haplotype.count);
        Put(out, " counted here)");
    }
    if (haplotype.members != nullptr) {
        Put(out, ", represented by ");
        PutXmlText(out, haplotype.members[0]);
    }
    const NetworkGroups* groups = picture->groups;
    if (groups != nullptr) {
        const char* between = "; ";
        for (int g = 0; g < groups->groupCount; g++) {
            const int k = groups->counts[(size_t)h * groups->groupCount + g];
            if (k == 0) continue;
            Put(out, between);
            PutXmlText(out, groups->names[g]);
            PutChar(out, ' ');
            PutInteger(out, k);
            between = ", ";
        }
    }
    if (haplotype.members != nullptr) {
        const int shown = std::min(haplotype.frequency, MOST_NAMES_IN_TITLE);
        for (int m = 0; m < shown; m++) {
            Put(out, m == 0 ? ": " : ", ");
            PutXmlText(out, haplotype.members[m]);
        }
        if (haplotype.frequency > shown) {
            Put(out, " and ");
            PutInteger(out, haplotype.frequency - shown);
            Put(out, " more");
        }
    }
    Put(out, "</title>");
}

// The point at radius r from the centre c, at angle turns of FULL_TURN
// from the top, clockwise.
NetworkPoint OnCircle(NetworkPoint c, long long r, long long angle) {
    const long long a = angle - FULL_TURN / 4;
    return {c.x + RoundedDivide(r * TurnCosine(a), TRIG_ONE), c.y + RoundedDivide(r * TurnSine(a), TRIG_ONE)};
}

// A pie of the haplotype's counted sequences per group, in the group
// order from the top clockwise: a circle for a group alone, a wedge for
// each of several; then the outline with the title.
void WritePie(SvgOut* out, const NetworkPicture* picture, const std::vector<std::string>& colours, int h,
              NetworkPoint c, long long r) {
    const NetworkGroups* groups = picture->groups;
    const int* counts = groups->counts + (size_t)h * groups->groupCount;
    int total = 0, present = 0;
    for (int g = 0; g < groups->groupCount; g++) {
        total += counts[g];
        present += counts[g] > 0;
    }
    Put(out, "<g class=\"pie\">");
    WriteCircleTitle(out, picture, h);
    PutChar(out, '\n');
    long long before = 0;
    for (int g = 0; g < groups->groupCount; g++) {
        if (counts[g] == 0) continue;
        Put(out, present == 1 ? "<circle class=\"slice\" data-group=\"" : "<path class=\"slice\" data-group=\"");
        PutXmlText(out, groups->names[g]);
        Put(out, "\" data-count=\"");
        PutInteger(out, counts[g]);
        Put(out, "\" fill=\"");
        Put(out, colours[(size_t)g].c_str());
        PutChar(out, '"');
        if (present == 1) {
            PrintLength(out, "cx", c.x);
            PrintLength(out, "cy", c.y);
            PrintLength(out, "r", r);
        } else {
            const long long from = FULL_TURN * before / total, to = FULL_TURN * (before + counts[g]) / total;
            const NetworkPoint p = OnCircle(c, r, from), q = OnCircle(c, r, to);
            Put(out, " d=\"M");
            PutPoint(out, c.x, c.y);
            PutChar(out, 'L');
            PutPoint(out, p.x, p.y);
            PutChar(out, 'A');
            PutPoint(out, r, r);
            Put(out, to - from > FULL_TURN / 2 ? " 0 1 1 " : " 0 0 1 ");
            PutPoint(out, q.x, q.y);
            Put(out, "Z\"");
        }
        before += counts[g];
        Put(out, "/>\n");
    }
    Format(out, "<circle class=\"haplotype\" data-haplotype=\"%d\" data-frequency=\"%d\" data-count=\"%d\" fill=\"none\"",
           picture->haplotypes[h].number, picture->haplotypes[h].frequency, picture->haplotypes[h].count);
    PrintLength(out, "cx", c.x);
    PrintLength(out, "cy", c.y);
    PrintLength(out, "r", r);
    Put(out, "/></g>\n");
}

void WriteCircles(SvgOut* out, const NetworkPicture* picture, const Legend& legend,
                  const std::vector<NetworkPoint>& at, const std::vector<long long>& radius) {
    Format(out, "<g class=\"circles\" fill=\"%s\" stroke=\"%s\" stroke-width=\"1.2\">\n", FILL_COLOUR,
           picture->groups != nullptr ? PIE_EDGE_COLOUR : EDGE_COLOUR);
    for (int h = 0; h < picture->haplotypeCount; h++) {
        if (picture->groups != nullptr) {
            WritePie(out, picture, legend.colours, h, at[h], radius[h]);
            continue;
        }
        Format(out, "<circle class=\"haplotype\" data-haplotype=\"%d\" data-frequency=\"%d\" data-count=\"%d\"",
               picture->haplotypes[h].number, picture->haplotypes[h].frequency, picture->haplotypes[h].count);
        PrintLength(out, "cx", at[h].x);
        PrintLength(out, "cy", at[h].y);
        PrintLength(out, "r", radius[h]);
        PutChar(out, '>');
        WriteCircleTitle(out, picture, h);
        Put(out, "</circle>\n");
    }
    Put(out, "</g>\n");
    if (picture->method != nullptr && picture->method->unsampledCount > 0) {
        const VertexNames names = NamesOf(picture);
        Format(out, "<g class=\"unsampled\" fill=\"%s\">\n", LINK_COLOUR);
        for (int u = 0; u < picture->method->unsampledCount; u++) {
            const int v = picture->haplotypeCount + u;
            Put(out, names.prefix[(size_t)u] == 'm' ? "<circle class=\"median\" data-vertex=\""
                                                    : "<circle class=\"intermediate\" data-vertex=\"");
            PutVertexName(out, picture, names, v);
            PutChar(out, '"');
            PrintLength(out, "cx", at[v].x);
            PrintLength(out, "cy", at[v].y);
            PrintLength(out, "r", radius[v]);
            Put(out, "/>\n");
        }
        Put(out, "</g>\n");
    }
    // Labels take no pointer, so that the circle's title shows over them.
    Put(out, "<g class=\"labels\" text-anchor=\"middle\" fill=\"#0b2740\" pointer-events=\"none\">\n");
    for (int h = 0; h < picture->haplotypeCount; h++) {
        // As large as fits across the circle, within bounds.
        const int number = picture->haplotypes[h].number;
        const long long size =
            std::min(LABEL_SIZE_HIGH, std::max(LABEL_SIZE_LOW, radius[h] * 8 / (3 * DigitCount(number))));
        Put(out, "<text");
        PrintLength(out, "x", at[h].x);
        PrintLength(out, "y", at[h].y + size * 35 / 100);
        PrintLength(out, "font-size", size);
        Format(out, ">%d</text>\n", number);
    }
    Put(out, "</g>\n");
}

void WriteGroupLegend(SvgOut* out, const NetworkGroups* groups, const Legend& legend, long long x, long long y) {
    Put(out, "<g class=\"legend-groups\">\n<text");
    PrintLength(out, "x", x);
    PrintLength(out, "y", y + LEGEND_SIZE);
    Format(out, " font-weight=\"bold\">%s</text>\n", GROUPS_HEADING);
    for (int g = 0; g < groups->groupCount; g++) {
        const long long top = y + LEGEND_SIZE + 100 + g * GROUP_LINE;
        Put(out, "<rect class=\"swatch\" data-group=\"");
        PutXmlText(out, groups->names[g]);
        Put(out, "\"");
        PrintLength(out, "x", x);
        PrintLength(out, "y", top);
        PrintLength(out, "width", SWATCH);
        PrintLength(out, "height", SWATCH);
        Format(out, " fill=\"%s\" stroke=\"%s\" stroke-width=\"0.8\"/>\n<text", legend.colours[(size_t)g].c_str(),
               PIE_EDGE_COLOUR);
        PrintLength(out, "x", x + SWATCH + 80);
        PrintLength(out, "y", top + SWATCH / 2 + LEGEND_SIZE * 35 / 100);
        PutChar(out, '>');
        PutXmlText(out, groups->names[g]);
        Put(out, " (");
        PutInteger(out, groups->sizes[g]);
        Put(out, ")</text>\n");
    }
    Put(out, "</g>\n");
}

void WriteLegend(SvgOut* out, const NetworkPicture* picture, const Legend& legend, long long x, long long y) {
    Format(out, "<g class=\"legend\" font-size=\"%lld\">\n", LEGEND_SIZE / 10);
    if (picture->groups != nullptr) WriteGroupLegend(out, picture->groups, legend, x, y);
    Put(out, "<text");
    PrintLength(out, "x", x);
    PrintLength(out, "y", y + legend.sizesTop + LEGEND_SIZE);
    Format(out, " font-weight=\"bold\">%s</text>\n", LEGEND_HEADING);
    // Under pies the sizes show no colour of their own.
    const bool pies = picture->groups != nullptr;
    Format(out, "<g class=\"legend-sizes\">\n<g fill=\"%s\" stroke=\"%s\" stroke-width=\"1.2\">\n",
           pies ? "#ffffff" : FILL_COLOUR, pies ? PIE_EDGE_COLOUR : EDGE_COLOUR);
    for (size_t k = 0; k < legend.radius.size(); k++) {
        Put(out, "<circle");
        PrintLength(out, "cx", x + legend.circleX);
        PrintLength(out, "cy", y + legend.circleBottom - legend.radius[k]);
        PrintLength(out, "r", legend.radius[k]);
        Put(out, "/>\n");
    }
    Put(out, "</g>\n<path stroke=\"#7f7f7f\" stroke-width=\"0.8\" fill=\"none\" d=\"");
    for (size_t k = 0; k < legend.radius.size(); k++)
        WriteSegment(out, x + legend.circleX, y + legend.circleBottom - 2 * legend.radius[k], x + legend.labelX - 40,
                     y + legend.labelY[k]);
    Put(out, "\"/>\n");
    for (size_t k = 0; k < legend.radius.size(); k++) {
        Put(out, "<text");
        PrintLength(out, "x", x + legend.labelX);
        PrintLength(out, "y", y + legend.labelY[k] + LEGEND_SIZE * 35 / 100);
        Format(out, ">%d</text>\n", legend.frequencies[k]);
    }
    // A link of one step and a link of more than ten, as the network draws
    // them.
    Format(out, "</g>\n<g class=\"legend-steps\">\n<path stroke=\"%s\" stroke-width=\"1.5\" stroke-linecap=\"round\" d=\"",
            LINK_COLOUR);
    WriteSegment(out, x, y + legend.tickY, x + SAMPLE_LINE, y + legend.tickY);
    WriteSegment(out, x + SAMPLE_LINE / 2, y + legend.tickY - TICK_HALF, x + SAMPLE_LINE / 2,
                 y + legend.tickY + TICK_HALF);
    WriteSegment(out, x, y + legend.numberY, x + SAMPLE_LINE, y + legend.numberY);
    Put(out, "\"/>\n<text");
    PrintLength(out, "x", x + SAMPLE_LINE / 2);
    PrintLength(out, "y", y + legend.numberY - 40);
    PrintLength(out, "font-size", STEPS_SIZE);
    Format(out, " text-anchor=\"middle\" fill=\"%s\">12</text>\n<text", LINK_COLOUR);
    PrintLength(out, "x", x + legend.notesX);
    PrintLength(out, "y", y + legend.tickY + LEGEND_SIZE * 35 / 100);
    Format(out, ">%s</text>\n<text", TICK_NOTE);
    PrintLength(out, "x", x + legend.notesX);
    PrintLength(out, "y", y + legend.numberY + LEGEND_SIZE * 35 / 100);
    Format(out, ">%s</text>\n</g>\n</g>\n", NUMBER_NOTE);
}

}  // namespace

void WriteNetworkSvg(FILE* file, const NetworkPicture* picture) {
    const int count = picture->haplotypeCount;
    const int unsampled = picture->method != nullptr ? picture->method->unsampledCount : 0;
    int largestCount = 1;
    for (int h = 0; h < count; h++) largestCount = std::max(largestCount, picture->haplotypes[h].count);
    const long long unitRadius = UnitRadius(largestCount);
    std::vector<long long> radius(count + unsampled, DOT_RADIUS);
    for (int h = 0; h < count; h++) radius[h] = CircleRadius(unitRadius, picture->haplotypes[h].count);
    std::vector<NetworkPoint> at = LayOutNetwork(count + unsampled, radius.data(), picture->links, picture->linkCount,
                                                 StepLength(unitRadius));

    // The network's extent: circles, and room for the step numbers above
    // any line.
    const NetworkBox box = CircleBox(at, radius.data());
    const long long labelRoom = 40 + STEPS_SIZE * 3 / 2;
    const long long left = box.left - labelRoom, right = box.right + labelRoom, top = box.top - labelRoom,
                    bottom = box.bottom + labelRoom;

    // The title across the top, the legend below it at the left and the
    // network beside the legend.
    const Legend legend = MeasureLegend(unitRadius, largestCount, picture->groups);
    // A method's subtitle is longer by its figures of sites and networks.
    const long long subtitleWidth = SUBTITLE_SIZE * (picture->method != nullptr ? 110 : 60) * 6 / 10;
    const long long titleWidth =
        std::max(TITLE_SIZE * 22 * 6 / 10 + TextWidth(picture->inputName, TITLE_SIZE), subtitleWidth);
    const long long contentWidth = std::max(legend.width + LEGEND_GAP + right - left, titleWidth);
    const long long contentHeight = std::max(bottom - top, legend.height);
    // Whole pixels for the page.
    long long width = (2 * MARGIN + contentWidth + 9) / 10 * 10;
    long long height = (2 * MARGIN + TITLE_HEIGHT + contentHeight + 9) / 10 * 10;
    for (NetworkPoint& p : at) {
        p.x += MARGIN + legend.width + LEGEND_GAP - left;
        p.y += MARGIN + TITLE_HEIGHT - top;
    }
    long long pageLeft = 0, pageTop = 0;
    if (picture->pinCount > 0) {
        PinNetworkVertices(picture, radius, &at);
        const NetworkBox moved = CircleBox(at, radius.data());
        pageLeft = std::min(0LL, FloorTen(moved.left - labelRoom - MARGIN));
        pageTop = std::min(0LL, FloorTen(moved.top - labelRoom - MARGIN));
        width = std::max(width, (moved.right + labelRoom + MARGIN + 9) / 10 * 10) - pageLeft;
        height = std::max(height, (moved.bottom + labelRoom + MARGIN + 9) / 10 * 10) - pageTop;
    }

    SvgOut page = {file, std::vector<char>(1 << 16), 0};
    SvgOut* out = &page;
    Put(out, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    Format(out,
           "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"100%%\" preserveAspectRatio=\"xMinYMin meet\" "
           "viewBox=\"%lld %lld %lld %lld\" font-family=\"%s\">\n",
           pageLeft / 10, pageTop / 10, width / 10, height / 10, FONT);
    Put(out, "<title>Haplotype network of ");
    PutXmlText(out, picture->inputName);
    Put(out, "</title>\n<desc>");
    Put(out, picture->method != nullptr ? picture->method->description : "Minimum spanning network");
    Put(out, " of ");
    PutCount(out, count, "haplotype", "haplotypes");
    if (unsampled > 0) {
        Put(out, " and ");
        PutCount(out, unsampled, "unsampled vertex", "unsampled vertices");
    }
    Put(out, " with ");
    PutCount(out, picture->linkCount, "link", "links");
    Put(out, "</desc>\n");
    Format(out, "<rect x=\"%lld\" y=\"%lld\" width=\"%lld\" height=\"%lld\" fill=\"#ffffff\"/>\n", pageLeft / 10,
           pageTop / 10, width / 10, height / 10);
    WriteTitle(out, picture);
    WriteLegend(out, picture, legend, MARGIN, MARGIN + TITLE_HEIGHT);
    WriteLinks(out, picture, at, radius);
    WriteStepNumbers(out, picture, at, radius);
    WriteCircles(out, picture, legend, at, radius);
    Put(out, "</svg>\n");
    Flush(out);
}
