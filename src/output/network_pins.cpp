// The positions of a layout file on the picture: a vertex the file places
// stands exactly there; the rest of its component follows the placed ones
// and settles around them, and no circle the file leaves free overlaps
// another.
#include "analysis/analysis.h"
#include "analysis/network_methods.h"
#include "base/run_state.h"
#include "input/input.h"
#include "output/network_drawing.h"
#include "output/network_layout.h"
#include "output/output.h"

#include <algorithm>
#include <vector>

namespace {

int FindRoot(std::vector<int>* parent, int v) {
    while ((*parent)[v] != v) v = (*parent)[v] = (*parent)[(*parent)[v]];
    return v;
}

// The position of the vertex a pin names (the haplotypes, then the
// unsampled vertices of the given kinds), or -1 when there is none of that
// name: haplotype N, or the Nth median (mN) or intermediate (iN).
int PinnedVertex(const LayoutPin& pin, const NetworkHaplotype* haplotypes, int haplotypeCount,
                 const unsigned char* kind, int unsampledCount) {
    if (pin.kind == 'h') {
        for (int h = 0; h < haplotypeCount; h++)
            if (haplotypes[h].number == pin.number) return h;
        return -1;
    }
    const unsigned char wanted = pin.kind == 'm' ? VERTEX_MEDIAN : VERTEX_INTERMEDIATE;
    int ordinal = 0;
    for (int u = 0; u < unsampledCount; u++)
        if (kind[u] == wanted && ++ordinal == pin.number) return haplotypeCount + u;
    return -1;
}

int PinnedVertex(const NetworkPicture* picture, const LayoutPin& pin) {
    const NetworkMethodPart* method = picture->method;
    return PinnedVertex(pin, picture->haplotypes, picture->haplotypeCount,
                        method != nullptr ? method->unsampledKind : nullptr,
                        method != nullptr ? method->unsampledCount : 0);
}


// The steps that settle the vertices a layout file leaves free around the
// ones it places: links pull towards the lengths the layout gave them,
// circles closer than SETTLE_GAP push apart and circles under a line move
// off it; only free vertices move, each step by at most a bound that
// shrinks from step to step.
const int SETTLE_STEPS = 60;
const long long SETTLE_GAP = 140;
const long long SETTLE_LINE_CLEARANCE = 60;
const long long FIRST_SETTLE_MOVE = 300, LAST_SETTLE_MOVE = 10;
// Passes of pair by pair moves before a circle still too close goes to a
// free spot.
const int KEEP_OFF_PASSES = 40;

// placedPart marks the vertices of components with a placed vertex: a
// component without one feels no push but from them.
void SettleAroundPins(const NetworkPicture* picture, const std::vector<long long>& length,
                      const std::vector<long long>& radius, const std::vector<char>& free,
                      const std::vector<char>& placedPart, std::vector<NetworkPoint>* point) {
    std::vector<NetworkPoint>& at = *point;
    const int count = (int)at.size();
    std::vector<long long> pushX(count), pushY(count);
    std::vector<int> near;
    for (int step = 0; step < SETTLE_STEPS; step++) {
        std::fill(pushX.begin(), pushX.end(), 0);
        std::fill(pushY.begin(), pushY.end(), 0);
        bool pushed = false;
        for (int k = 0; k < picture->linkCount; k++) {
            const int a = picture->links[k].a, b = picture->links[k].b;
            if (!free[a] && !free[b]) continue;
            const long long dx = at[b].x - at[a].x, dy = at[b].y - at[a].y, d = VectorLength(dx, dy);
            if (d == 0 || d == length[k]) continue;
            // Each free end takes the whole difference when the other end
            // is placed, two fifths of it when both are free.
            const long long share = free[a] && free[b] ? 4 : 8;
            const long long mx = RoundedDivide(dx * (d - length[k]) * share / 10, d),
                            my = RoundedDivide(dy * (d - length[k]) * share / 10, d);
            if (free[a]) pushX[a] += mx, pushY[a] += my;
            if (free[b]) pushX[b] -= mx, pushY[b] -= my;
            pushed = true;
        }
        CircleGrid grid = BinCircles(at, radius, std::max(SETTLE_GAP / 2, SETTLE_LINE_CLEARANCE));
        ForCirclesTooClose(grid, at, radius, SETTLE_GAP, [&](int a, int b, long long need, long long dx, long long dy) {
            if ((!free[a] && !free[b]) || (!placedPart[a] && !placedPart[b])) return;
            long long d = VectorLength(dx, dy);
            if (d == 0) {
                const NetworkPoint away = ApartDirection(a, b);
                dx = away.x, dy = away.y, d = TRIG_ONE;
            }
            const long long missing = need - VectorLength(at[b].x - at[a].x, at[b].y - at[a].y);
            const long long move = free[a] && free[b] ? (missing + 1) / 2 : missing;
            if (free[a]) pushX[a] -= RoundedDivide(dx * move, d), pushY[a] -= RoundedDivide(dy * move, d);
            if (free[b]) pushX[b] += RoundedDivide(dx * move, d), pushY[b] += RoundedDivide(dy * move, d);
            pushed = true;
        });
        for (int k = 0; k < picture->linkCount; k++) {
            const int a = picture->links[k].a, b = picture->links[k].b;
            const NetworkPoint from = at[a], to = at[b];
            const long long ux = to.x - from.x, uy = to.y - from.y, length2 = ux * ux + uy * uy;
            if (length2 == 0) continue;
            const long long d = IntegerSquareRoot(length2);
            CirclesNearSegment(&grid, from, to, &near);
            for (int c : near) {
                if (c == a || c == b || !free[c] || (!placedPart[c] && !placedPart[a])) continue;
                const long long cx = at[c].x - from.x, cy = at[c].y - from.y, along = cx * ux + cy * uy;
                if (along <= 0 || along >= length2) continue;
                const long long side = cy * ux - cx * uy, off = (side >= 0 ? side : -side) / d;
                const long long need = radius[c] + SETTLE_LINE_CLEARANCE;
                if (off >= need) continue;
                const long long sign = side >= 0 ? 1 : -1;
                pushX[c] += RoundedDivide(-uy * sign * (need - off + 1), d);
                pushY[c] += RoundedDivide(ux * sign * (need - off + 1), d);
                pushed = true;
            }
        }
        if (!pushed) return;
        const long long most =
            FIRST_SETTLE_MOVE - (FIRST_SETTLE_MOVE - LAST_SETTLE_MOVE) * step / (SETTLE_STEPS - 1);
        for (int v = 0; v < count; v++)
            if (free[v]) MoveAtMost(&at[v], pushX[v], pushY[v], most);
    }
}

// No free circle stays closer to another than MIN_CIRCLE_GAP: pair by pair
// moves of the free ones, then each free circle still too close goes to
// the nearest free spot. Two placed circles stay as the file puts them,
// however near.
void KeepOffPins(const std::vector<long long>& radius, const std::vector<char>& free,
                 std::vector<NetworkPoint>* point) {
    std::vector<NetworkPoint>& at = *point;
    for (int pass = 0; pass < KEEP_OFF_PASSES; pass++) {
        const CircleGrid grid = BinCircles(at, radius, MIN_CIRCLE_GAP / 2);
        bool moved = false;
        const auto openPair = [&](int a, int b, long long need, long long dx, long long dy) {
            if (!free[a] && !free[b]) return;
            moved = true;
            long long d = VectorLength(dx, dy);
            const long long missing = need - d + 1;
            if (d == 0) {
                const NetworkPoint away = ApartDirection(a, b);
                dx = away.x, dy = away.y, d = TRIG_ONE;
            }
            const long long move = free[a] && free[b] ? (missing * 7 + 9) / 10 : missing;
            if (free[a]) at[a].x -= RoundedDivide(dx * move, d), at[a].y -= RoundedDivide(dy * move, d);
            if (free[b]) at[b].x += RoundedDivide(dx * move, d), at[b].y += RoundedDivide(dy * move, d);
        };
        ForCirclesTooClose(grid, at, radius, MIN_CIRCLE_GAP, openPair);
        if (!moved) return;
    }
    // Each free circle still too close to any other moves to a spot free of
    // every circle as they then stand, so none is left too close.
    const CircleGrid grid = BinCircles(at, radius, MIN_CIRCLE_GAP / 2);
    std::vector<char> crowded(at.size(), 0);
    ForCirclesTooClose(grid, at, radius, MIN_CIRCLE_GAP, [&](int a, int b, long long, long long, long long) {
        if (free[a]) crowded[a] = 1;
        if (free[b]) crowded[b] = 1;
    });
    for (size_t c = 0; c < at.size(); c++) {
        if (!crowded[c]) continue;
        bool clear = true;
        for (size_t v = 0; v < at.size() && clear; v++) {
            const long long need = radius[c] + radius[v] + MIN_CIRCLE_GAP;
            const long long dx = at[v].x - at[c].x, dy = at[v].y - at[c].y;
            clear = v == c || dx * dx + dy * dy >= need * need;
        }
        if (!clear) MoveToFreeSpot(radius, (int)c, point);
    }
}

}  // namespace

void CheckLayoutPins(const RunNetwork& network) {
    for (int k = 0; k < run.numLayoutPins; k++) {
        const LayoutPin& pin = run.layoutPins[k];
        if (PinnedVertex(pin, network.haplotypes.data(), (int)network.haplotypes.size(), network.unsampledKind.data(),
                         (int)network.unsampledKind.size()) < 0)
            RefuseLayoutName(pin.kind == 'h' ? "haplotype" : "vertex", pin.name);
    }
}

void PinNetworkVertices(const NetworkPicture* picture, const std::vector<long long>& radius,
                        std::vector<NetworkPoint>* point) {
    std::vector<NetworkPoint>& at = *point;
    const int count = (int)at.size();
    std::vector<int> parent(count);
    for (int v = 0; v < count; v++) parent[v] = v;
    for (int k = 0; k < picture->linkCount; k++) {
        const int x = FindRoot(&parent, picture->links[k].a), y = FindRoot(&parent, picture->links[k].b);
        if (x != y) parent[std::max(x, y)] = std::min(x, y);
    }
    // The links keep the lengths the layout gave them.
    std::vector<long long> length(picture->linkCount);
    for (int k = 0; k < picture->linkCount; k++) {
        const NetworkPoint a = at[picture->links[k].a], b = at[picture->links[k].b];
        length[k] = VectorLength(b.x - a.x, b.y - a.y);
    }
    // Per component: the sum of the moves its placed vertices make, and
    // their number; the others start from the mean move, rounded.
    std::vector<long long> moveX(count, 0), moveY(count, 0), placed(count, 0);
    std::vector<int> pinOf(count, -1);
    for (int k = 0; k < picture->pinCount; k++) {
        const int v = PinnedVertex(picture, picture->pins[k]);
        if (v < 0 || v >= count) continue;
        pinOf[v] = k;
        const int root = FindRoot(&parent, v);
        moveX[root] += picture->pins[k].x - at[v].x;
        moveY[root] += picture->pins[k].y - at[v].y;
        placed[root]++;
    }
    std::vector<char> free(count, 1), placedPart(count, 0);
    for (int v = 0; v < count; v++) {
        placedPart[v] = placed[FindRoot(&parent, v)] > 0;
        NetworkPoint& p = at[v];
        if (pinOf[v] >= 0) {
            p = {picture->pins[pinOf[v]].x, picture->pins[pinOf[v]].y};
            free[v] = 0;
            continue;
        }
        const int root = FindRoot(&parent, v);
        if (placed[root] == 0) continue;
        p.x += RoundedDivide(moveX[root], placed[root]);
        p.y += RoundedDivide(moveY[root], placed[root]);
    }
    SettleAroundPins(picture, length, radius, free, placedPart, point);
    KeepOffPins(radius, free, point);
    // The settle pushes free circles off lines but cannot promise it; the
    // moves that can leave the placed ones where they are.
    if ((long long)picture->linkCount > CLEARED_LINKS_PER_CIRCLE * count) return;
    std::vector<Link> lines(picture->linkCount);
    for (int k = 0; k < picture->linkCount; k++) lines[k] = {picture->links[k].a, picture->links[k].b, length[k], false};
    MoveFreeCirclesOffLines(lines, radius, free, point);
}
