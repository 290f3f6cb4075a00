// The force steps of the network layout and the separation of circles
// that are still too close (network_drawing.h tells the steps). All
// lengths in tenths of a pixel.
#include "output/network_layout.h"

#include <algorithm>

namespace {

// Room the force steps keep between a line and a circle it passes.
const long long LINE_CLEARANCE = 80;
const int FORCE_STEPS = 100;
// The most work (as CirclesNearSegment counts it) that one force step
// spends keeping lines off circles: this much per circle, and never less
// than the least. Real networks take a small part of it.
const long long LINE_WORK_PER_CIRCLE = 128, LEAST_LINE_WORK = 4096;
// The most a circle moves in one force step, from the first step to the last.
const long long FIRST_STEP_MOVE = 300, LAST_STEP_MOVE = 20;
const int SEPARATION_PASSES = 50;
// The last rounds that move circles out from under lines, and the room a
// line keeps from a circle it passes after them.
const int CLEARING_ROUNDS = 200;
const long long FINAL_CLEARANCE = 30;
// Their work per circle, and in all: beyond a few thousand circles the
// last resort (MoveCirclesOffLines) clears what is left for less.
const long long CLEARING_WORK_PER_CIRCLE = 16384, CLEARING_MOST_WORK = 64000000;

struct Push {
    std::vector<long long> x, y;
};

void AddAlong(Push* push, int v, long long dx, long long dy, long long length, long long amount) {
    push->x[v] += RoundedDivide(dx * amount, length);
    push->y[v] += RoundedDivide(dy * amount, length);
}

// AddAlong for v and the opposite for w, with one division each way:
// RoundedDivide rounds alike both sides of zero.
void AddOpposite(Push* push, int v, int w, long long dx, long long dy, long long length, long long amount) {
    const long long x = RoundedDivide(dx * amount, length), y = RoundedDivide(dy * amount, length);
    push->x[v] += x;
    push->y[v] += y;
    push->x[w] -= x;
    push->y[w] -= y;
}

// Each link pulls or pushes its two ends towards its length; a circle
// takes the mean of its links' pulls, so that a hub with many links does
// not jump.
void PullLinks(const std::vector<Link>& links, const std::vector<NetworkPoint>& point, Push* push) {
    const size_t m = point.size();
    Push pull = {std::vector<long long>(m, 0), std::vector<long long>(m, 0)};
    std::vector<long long> degree(m, 0);
    for (const Link& link : links) {
        const long long dx = point[link.b].x - point[link.a].x, dy = point[link.b].y - point[link.a].y;
        const long long length = VectorLength(dx, dy);
        degree[link.a]++;
        degree[link.b]++;
        if (length == 0) continue;
        const long long half = (length - link.length) / 2;
        AddOpposite(&pull, link.a, link.b, dx, dy, length, half);
    }
    for (size_t v = 0; v < m; v++) {
        if (degree[v] == 0) continue;
        push->x[v] += pull.x[v] / degree[v];
        push->y[v] += pull.y[v] / degree[v];
    }
}

// Circles closer than their radii and the gap push each other apart by
// half of what is missing each.
void RepelCircles(const CircleGrid& grid, const std::vector<NetworkPoint>& point, const std::vector<long long>& radius,
                  Push* push) {
    const auto repel = [push](int a, int b, long long need, long long dx, long long dy) {
        const long long length = VectorLength(dx, dy);
        if (length == 0) {
            const NetworkPoint away = ApartDirection(a, b);
            AddOpposite(push, b, a, away.x, away.y, TRIG_ONE, need / 2);
            return;
        }
        const long long half = (need - length) / 2;
        AddOpposite(push, b, a, dx, dy, length, half);
    };
    ForCirclesTooClose(grid, point, radius, LAYOUT_GAP, repel);
}

// A circle that a line passes too close to moves off the line, and the
// line's ends move the other way by half as much. The links are taken in
// the order given until the search for circles near them has done work
// (CirclesNearSegment) worth LINE_WORK_PER_CIRCLE per circle (or
// LEAST_LINE_WORK): real networks stay well within it, and a dense one
// clears its tree's lines and as many of the others as that allows.
void ClearLines(const std::vector<Link>& links, const std::vector<int>& order, CircleGrid* grid,
                const std::vector<NetworkPoint>& point, const std::vector<long long>& radius, Push* push) {
    const long long budget = std::max(LEAST_LINE_WORK, LINE_WORK_PER_CIRCLE * (long long)point.size());
    long long work = 0;
    std::vector<int> near;
    for (size_t k = 0; k < order.size() && work < budget; k++) {
        const Link& link = links[order[k]];
        const NetworkPoint from = point[link.a], to = point[link.b];
        const long long ux = to.x - from.x, uy = to.y - from.y;
        const long long length2 = ux * ux + uy * uy;
        if (length2 == 0) continue;
        const long long length = IntegerSquareRoot(length2);
        work += CirclesNearSegment(grid, from, to, &near);
        for (int c : near) {
            if (c == link.a || c == link.b) continue;
            const long long cx = point[c].x - from.x, cy = point[c].y - from.y;
            const long long along = cx * ux + cy * uy;
            if (along <= 0 || along >= length2) continue;
            const long long side = cy * ux - cx * uy;  // length times the signed distance from the line
            const long long need = radius[c] + LINE_CLEARANCE;
            // off >= need exactly when |side| >= need * length; most circles
            // are far enough, and the test spares them a division.
            if ((side >= 0 ? side : -side) >= need * length) continue;
            const long long off = (side >= 0 ? side : -side) / length;
            const long long sign = side >= 0 ? 1 : -1;
            const long long half = (need - off) / 2;
            AddAlong(push, c, -uy * sign, ux * sign, length, half);
            // Both ends move alike.
            const long long endX = RoundedDivide(-uy * sign * (-half / 2), length);
            const long long endY = RoundedDivide(ux * sign * (-half / 2), length);
            push->x[link.a] += endX;
            push->y[link.a] += endY;
            push->x[link.b] += endX;
            push->y[link.b] += endY;
        }
    }
}

// Whether circle c at p keeps its distance from every other circle.
bool SpotIsFree(const std::vector<NetworkPoint>& at, const std::vector<long long>& radius, int c, NetworkPoint p) {
    for (size_t v = 0; v < at.size(); v++) {
        if ((int)v == c) continue;
        const long long need = radius[c] + radius[v] + MIN_CIRCLE_GAP;
        const long long dx = at[v].x - p.x, dy = at[v].y - p.y;
        if (dx * dx + dy * dy < need * need) return false;
    }
    return true;
}

}  // namespace

// Moves c to the nearest free spot on rings around where it is, each ring
// a circle's width further out. Far enough out every spot is free, so
// this ends.
void MoveToFreeSpot(const std::vector<long long>& radius, int c, std::vector<NetworkPoint>* point) {
    const NetworkPoint home = (*point)[c];
    const long long step = radius[c] + MIN_CIRCLE_GAP;
    for (long long ring = 1;; ring++) {
        const long long spots = 6 * ring;
        for (long long k = 0; k < spots; k++) {
            const long long angle = k * FULL_TURN / spots + ring * FULL_TURN / 24;
            const NetworkPoint p = {home.x + RoundedDivide(ring * step * TurnCosine(angle), TRIG_ONE),
                                    home.y + RoundedDivide(ring * step * TurnSine(angle), TRIG_ONE)};
            if (SpotIsFree(*point, radius, c, p)) {
                (*point)[c] = p;
                return;
            }
        }
    }
}

void ForceSteps(const Component& component, const std::vector<long long>& radius, std::vector<NetworkPoint>* point) {
    const size_t m = point->size();
    if (m < 2) return;
    // The pushes add up in any order; this one decides which lines a dense
    // network leaves uncleared.
    std::vector<int> treeFirst;
    for (int pass = 0; pass < 2; pass++)
        for (size_t k = 0; k < component.links.size(); k++)
            if (component.links[k].inTree == (pass == 0)) treeFirst.push_back((int)k);
    for (int step = 0; step < FORCE_STEPS; step++) {
        Push push = {std::vector<long long>(m, 0), std::vector<long long>(m, 0)};
        PullLinks(component.links, *point, &push);
        // Squares grown by this reach meet for every pair the two passes
        // below must see.
        CircleGrid grid = BinCircles(*point, radius, std::max(LAYOUT_GAP / 2, LINE_CLEARANCE));
        RepelCircles(grid, *point, radius, &push);
        ClearLines(component.links, treeFirst, &grid, *point, radius, &push);
        const long long most = FIRST_STEP_MOVE - (FIRST_STEP_MOVE - LAST_STEP_MOVE) * step / (FORCE_STEPS - 1);
        for (size_t v = 0; v < m; v++) MoveAtMost(&(*point)[v], push.x[v], push.y[v], most);
    }
}

void SeparateCircles(const std::vector<long long>& radius, std::vector<NetworkPoint>* point) {
    std::vector<NetworkPoint>& at = *point;
    for (int pass = 0; pass < SEPARATION_PASSES; pass++) {
        const CircleGrid grid = BinCircles(at, radius, MIN_CIRCLE_GAP / 2);
        bool moved = false;
        const auto openPair = [&](int a, int b, long long need, long long dx, long long dy) {
            moved = true;
            long long length = VectorLength(dx, dy);
            if (length == 0) {
                const NetworkPoint away = ApartDirection(a, b);
                dx = away.x, dy = away.y, length = TRIG_ONE;
            }
            // Each moves seven tenths of what is missing: a pair opens a
            // little wider than it must, so that a crowd opens in fewer
            // passes, and rounding leaves no pair a tenth short.
            const long long move = (std::max(need - length, 0LL) + 1) * 7 / 10 + 1;
            at[a].x -= RoundedDivide(dx * move, length);
            at[a].y -= RoundedDivide(dy * move, length);
            at[b].x += RoundedDivide(dx * move, length);
            at[b].y += RoundedDivide(dy * move, length);
        };
        ForCirclesTooClose(grid, at, radius, MIN_CIRCLE_GAP, openPair);
        // A pass that moves nothing has tested every pair at the positions
        // its grid was built from.
        if (!moved) return;
    }
    // A crowd the passes could not open: of each pair still too close, the
    // smaller circle (or the later of two equal ones) moves to a free spot.
    // Every such pair loses a member to a free spot, so none is left.
    const CircleGrid grid = BinCircles(at, radius, MIN_CIRCLE_GAP / 2);
    std::vector<bool> moving(at.size(), false);
    ForCirclesTooClose(grid, at, radius, MIN_CIRCLE_GAP, [&](int a, int b, long long, long long, long long) {
        if (!moving[a] && !moving[b]) moving[radius[a] < radius[b] ? a : b] = true;
    });
    for (size_t c = 0; c < at.size(); c++)
        if (moving[c]) MoveToFreeSpot(radius, (int)c, &at);
}

bool ClearLinesOfCircles(const std::vector<Link>& links, const std::vector<long long>& radius,
                         std::vector<NetworkPoint>* point) {
    std::vector<NetworkPoint>& at = *point;
    // One budget for all the rounds: a dense network spends it in its
    // first rounds, a sparse one rarely needs more than a few.
    const long long budget =
        std::min(std::max(LEAST_LINE_WORK, CLEARING_WORK_PER_CIRCLE * (long long)at.size()), CLEARING_MOST_WORK);
    long long work = 0;
    std::vector<int> near;
    for (int round = 0; round < CLEARING_ROUNDS && work < budget; round++) {
        CircleGrid grid = BinCircles(at, radius, FINAL_CLEARANCE);
        bool moved = false;
        for (size_t k = 0; k < links.size() && work < budget; k++) {
            const Link& link = links[k];
            const NetworkPoint from = at[link.a], to = at[link.b];
            const long long ux = to.x - from.x, uy = to.y - from.y;
            const long long length2 = ux * ux + uy * uy;
            if (length2 == 0) continue;
            const long long length = IntegerSquareRoot(length2);
            work += CirclesNearSegment(&grid, from, to, &near);
            for (int c : near) {
                if (c == link.a || c == link.b) continue;
                const long long cx = at[c].x - from.x, cy = at[c].y - from.y;
                const long long along = cx * ux + cy * uy;
                if (along <= 0 || along >= length2) continue;
                const long long side = cy * ux - cx * uy;
                const long long need = radius[c] + FINAL_CLEARANCE;
                if ((side >= 0 ? side : -side) >= need * length) continue;
                // Off the line on the side it stands, a tenth beyond the room.
                const long long off = (side >= 0 ? side : -side) / length;
                const long long sign = side >= 0 ? 1 : -1;
                // The circle takes two thirds of the move and the line's
                // ends the rest the other way, so that a circle held on one
                // side by its own links still gets clear.
                const long long gap = need - off + 1, circleMove = (gap * 2 + 2) / 3, lineMove = gap - circleMove + 1;
                at[c].x += RoundedDivide(-uy * sign * circleMove, length);
                at[c].y += RoundedDivide(ux * sign * circleMove, length);
                for (int end : {link.a, link.b}) {
                    at[end].x -= RoundedDivide(-uy * sign * lineMove, length);
                    at[end].y -= RoundedDivide(ux * sign * lineMove, length);
                }
                moved = true;
            }
        }
        if (!moved) return true;
        SeparateCircles(radius, point);
    }
    return false;
}
