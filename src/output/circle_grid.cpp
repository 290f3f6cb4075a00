// Square cells over the circles of the layout: near pairs and the circles
// near a line, found by cell instead of by testing every pair.
#include "output/network_drawing.h"

#include <algorithm>

namespace {

struct Square {
    long long left, top, right, bottom;
};

Square GrownSquare(const CircleGrid& grid, NetworkPoint p, long long radius) {
    const long long half = radius + grid.reach;
    return {p.x - half, p.y - half, p.x + half, p.y + half};
}

// Cells of a coordinate, clamped to the grid.
long long ColumnOf(const CircleGrid& grid, long long x) {
    return std::min(std::max((x - grid.originX) / grid.cellSize, 0LL), grid.columns - 1);
}

long long RowOf(const CircleGrid& grid, long long y) {
    return std::min(std::max((y - grid.originY) / grid.cellSize, 0LL), grid.rows - 1);
}

}  // namespace

CircleGrid BinCircles(const std::vector<NetworkPoint>& point, const std::vector<long long>& radius, long long reach) {
    CircleGrid grid;
    grid.reach = reach;
    grid.seen.assign(point.size(), 0);
    grid.seenMark = 0;
    grid.originX = grid.originY = 0;
    grid.columns = grid.rows = 1;
    // Cells about as wide as the smallest circle with its reach, so that a
    // small circle sits in one to four of them; wider when the picture
    // would need more cells than a few per circle.
    long long smallest = radius.empty() ? 0 : radius[0];
    for (long long r : radius) smallest = std::min(smallest, r);
    grid.cellSize = std::max(2 * (smallest + reach), 1LL);
    long long right = 0, bottom = 0;
    for (size_t v = 0; v < point.size(); v++) {
        const Square square = GrownSquare(grid, point[v], radius[v]);
        if (v == 0 || square.left < grid.originX) grid.originX = square.left;
        if (v == 0 || square.top < grid.originY) grid.originY = square.top;
        if (v == 0 || square.right > right) right = square.right;
        if (v == 0 || square.bottom > bottom) bottom = square.bottom;
    }
    const long long mostCells = std::max(4096LL, 16 * (long long)point.size());
    for (;;) {
        grid.columns = (right - grid.originX) / grid.cellSize + 1;
        grid.rows = (bottom - grid.originY) / grid.cellSize + 1;
        if (grid.columns * grid.rows <= mostCells) break;
        grid.cellSize *= 2;
    }
    // Counted into place, circle by circle, so that a cell lists its
    // circles in ascending order.
    const size_t cellCount = (size_t)(grid.columns * grid.rows);
    grid.start.assign(cellCount + 1, 0);
    for (int pass = 0; pass < 2; pass++) {
        std::vector<int> next;
        if (pass == 1) {
            for (size_t k = 1; k <= cellCount; k++) grid.start[k] += grid.start[k - 1];
            grid.circles.assign((size_t)grid.start[cellCount], 0);
            next.assign(grid.start.begin(), grid.start.end() - 1);
        }
        for (size_t v = 0; v < point.size(); v++) {
            const Square square = GrownSquare(grid, point[v], radius[v]);
            const long long lastRow = RowOf(grid, square.bottom), lastColumn = ColumnOf(grid, square.right);
            for (long long row = RowOf(grid, square.top); row <= lastRow; row++)
                for (long long column = ColumnOf(grid, square.left); column <= lastColumn; column++) {
                    const size_t cell = (size_t)(row * grid.columns + column);
                    if (pass == 0)
                        grid.start[cell + 1]++;
                    else
                        grid.circles[(size_t)next[cell]++] = (int)v;
                }
        }
    }
    return grid;
}

std::vector<std::pair<int, int>> NearPairs(const CircleGrid& grid, const std::vector<NetworkPoint>& point,
                                           const std::vector<long long>& radius) {
    std::vector<std::pair<int, int>> pairs;
    const long long cellCount = grid.columns * grid.rows;
    for (long long cell = 0; cell < cellCount; cell++) {
        const int first = grid.start[(size_t)cell], end = grid.start[(size_t)cell + 1];
        for (int i = first; i < end; i++)
            for (int j = i + 1; j < end; j++) {
                const int a = grid.circles[i], b = grid.circles[j];
                const Square p = GrownSquare(grid, point[a], radius[a]), q = GrownSquare(grid, point[b], radius[b]);
                if (p.right < q.left || q.right < p.left || p.bottom < q.top || q.bottom < p.top) continue;
                // A pair that shares several cells is taken in the one that
                // holds the top left corner of the overlap of its squares.
                const long long corner =
                    RowOf(grid, std::max(p.top, q.top)) * grid.columns + ColumnOf(grid, std::max(p.left, q.left));
                if (corner == cell) pairs.push_back({a, b});
            }
    }
    return pairs;
}

long long CirclesNearSegment(CircleGrid* grid, NetworkPoint from, NetworkPoint to, std::vector<int>* found) {
    found->clear();
    if (grid->circles.empty()) return 0;
    long long work = 0;
    if (++grid->seenMark == 0) {
        std::fill(grid->seen.begin(), grid->seen.end(), 0);
        grid->seenMark = 1;
    }
    if (from.y > to.y) std::swap(from, to);
    const long long dx = to.x - from.x, dy = to.y - from.y;
    const long long lastRow = RowOf(*grid, to.y);
    for (long long row = RowOf(*grid, from.y); row <= lastRow; row++) {
        // The part of the segment within the row's band, by its x range;
        // a tenth more on each side covers the rounding.
        long long low = std::min(from.x, to.x), high = std::max(from.x, to.x);
        if (dy != 0) {
            const long long bandTop = std::max(grid->originY + row * grid->cellSize, from.y);
            const long long bandBottom = std::min(grid->originY + (row + 1) * grid->cellSize, to.y);
            const long long x1 = from.x + FloorDivide(dx * (bandTop - from.y), dy);
            const long long x2 = from.x + FloorDivide(dx * (bandBottom - from.y), dy);
            low = std::max(low, std::min(x1, x2) - 1);
            high = std::min(high, std::max(x1, x2) + 1);
        }
        const long long lastColumn = ColumnOf(*grid, high);
        for (long long column = ColumnOf(*grid, low); column <= lastColumn; column++) {
            const size_t cell = (size_t)(row * grid->columns + column);
            work += 1 + grid->start[cell + 1] - grid->start[cell];
            for (int k = grid->start[cell]; k < grid->start[cell + 1]; k++) {
                const int c = grid->circles[(size_t)k];
                if (grid->seen[(size_t)c] == grid->seenMark) continue;
                grid->seen[(size_t)c] = grid->seenMark;
                found->push_back(c);
            }
        }
    }
    return work;
}
