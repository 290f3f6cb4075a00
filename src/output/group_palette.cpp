// The colours of the groups in the network picture: a fixed palette that
// readers with any common colour vision tell apart, then evenly spaced hues
// for the groups beyond it, so that no two groups share a colour.
#include "output/network_drawing.h"

#include <cstdio>
#include <set>

namespace {

// The Okabe-Ito colours without black (which the circles' labels would
// vanish on), then Tol's muted scheme.
const char* const PALETTE[] = {
    "#e69f00", "#56b4e9", "#009e73", "#f0e442", "#0072b2", "#d55e00", "#cc79a7",  // Okabe-Ito
    "#332288", "#88ccee", "#44aa99", "#117733", "#999933", "#ddcc77", "#cc6677", "#882255", "#aa4499",
    "#dddddd",  // Tol, muted
};
const int PALETTE_SIZE = (int)(sizeof PALETTE / sizeof PALETTE[0]);

// Red, green and blue (0 .. 255) of hue / hues of a turn at full
// saturation, its largest channel at top and its smallest at bottom.
int HueColour(long long hue, long long hues, int top, int bottom) {
    const long long sector = hue * 6 / hues;                          // 0 .. 5
    const long long within = hue * 6 * 256 / hues - sector * 256;     // 0 .. 255 into the sector
    const int rising = bottom + (int)((top - bottom) * within / 255);
    const int falling = top - (int)((top - bottom) * within / 255);
    int r = top, g = bottom, b = bottom;
    switch (sector) {
        case 0: r = top, g = rising, b = bottom; break;
        case 1: r = falling, g = top, b = bottom; break;
        case 2: r = bottom, g = top, b = rising; break;
        case 3: r = bottom, g = falling, b = top; break;
        case 4: r = rising, g = bottom, b = top; break;
        default: r = top, g = bottom, b = falling; break;
    }
    return r << 16 | g << 8 | b;
}

}  // namespace

int PaletteSize() { return PALETTE_SIZE; }

std::vector<std::string> GroupColours(int groupCount) {
    std::vector<std::string> colours;
    std::set<std::string> taken;
    const long long beyond = groupCount - PALETTE_SIZE;
    for (int g = 0; g < groupCount; g++) {
        std::string colour;
        if (g < PALETTE_SIZE) {
            colour = PALETTE[g];
        } else {
            // Hues in turn around the circle, three shades of each in bands,
            // and where two would still round to one colour, the next free
            // value of blue.
            const long long k = g - PALETTE_SIZE, shades = 3, hues = (beyond + shades - 1) / shades;
            static const int TOP[] = {200, 240, 150}, BOTTOM[] = {60, 140, 20};
            int rgb = HueColour(k / shades * 1000 / hues, 1000, TOP[k % shades], BOTTOM[k % shades]);
            char text[8];
            do {
                snprintf(text, sizeof text, "#%06x", (unsigned)rgb & 0xffffffu);
                rgb = (rgb & ~0xff) | (((rgb & 0xff) + 1) & 0xff);
                if ((rgb & 0xff) == 0) rgb = (rgb + 0x100) & 0xffffff;
            } while (taken.count(text) != 0);
            colour = text;
        }
        taken.insert(colour);
        colours.push_back(colour);
    }
    return colours;
}
