// The layout of the network picture (network_drawing.h tells the steps):
// the spanning tree of the shortest links in wedges around its centre,
// force steps, then circles moved apart. All lengths in tenths of a pixel.
#include "analysis/analysis.h"
#include "output/network_drawing.h"

#include <algorithm>

namespace {

// Room the force steps keep between two circles, and between a line and a
// circle it passes.
const long long LAYOUT_GAP = 140;
const long long LINE_CLEARANCE = 80;
// The room a line takes between circles on an arc, and the most arcs the
// children of one circle stand on.
const long long LINE_SLOT = 180;
const int MOST_ARCS = 16;
// Cycles of at most this many links close between neighbouring wedges.
const int SHORT_CYCLE = 6;
const int FORCE_STEPS = 100;
// The most links outside the spanning tree that the layout takes, per
// circle. Real networks have far fewer; where nearly every pair is a tie
// there are hundreds per circle, and all of them would cost the force
// steps far more than they could show.
const long long EXTRA_LINKS_PER_CIRCLE = 8;
// The most work (as CirclesNearSegment counts it) that one force step
// spends keeping lines off circles: this much per circle, and never less
// than the least. Real networks take a small part of it.
const long long LINE_WORK_PER_CIRCLE = 128, LEAST_LINE_WORK = 4096;
// The most a circle moves in one force step, from the first step to the last.
const long long FIRST_STEP_MOVE = 300, LAST_STEP_MOVE = 20;
const int SEPARATION_PASSES = 50;
// FULL_TURN / (2 pi): the angle, in turn units, that an arc of length 1
// spans at distance 1.
const long long TURN_PER_RADIAN = 10430;
// The radius the largest circle aims at; the radius of frequency 1 stays
// between the two unit radii (the smaller holds a label of four digits),
// so the largest circle ends larger or smaller than the aim when the
// frequencies are very uneven or all small.
const long long LARGEST_RADIUS = 900, UNIT_RADIUS_LOW = 110, UNIT_RADIUS_HIGH = 150;

struct Link {
    int a, b;
    long long length;  // centre to centre
    bool inTree;
};

// A component of the network: its members (positions in the whole picture)
// and its links, both counted within the component.
struct Component {
    std::vector<int> members;
    std::vector<Link> links;
};

long long Length(long long dx, long long dy) { return IntegerSquareRoot(dx * dx + dy * dy); }

// A direction for two circles that sit on one spot: fixed by the pair, so
// that a pile of circles opens in different directions.
NetworkPoint ApartDirection(int a, int b) {
    const long long angle = ((long long)a * 40503 + (long long)b * 9973) % FULL_TURN;
    return {TurnCosine(angle), TurnSine(angle)};
}

// Of the links outside the tree (places in sorted), marks those that the
// layout keeps: each whose ends both have fewer than limit kept ones yet,
// the shortest first. Returns how many it keeps.
long long KeepExtraLinks(const std::vector<NetworkLink>& sorted, const std::vector<int>& extra, int count, int limit,
                         std::vector<bool>* kept) {
    std::vector<int> keptAt(count, 0);
    long long keptCount = 0;
    for (int k : extra) {
        int& atA = keptAt[sorted[k].a];
        int& atB = keptAt[sorted[k].b];
        (*kept)[k] = atA < limit && atB < limit;
        if (!(*kept)[k]) continue;
        atA++;
        atB++;
        keptCount++;
    }
    return keptCount;
}

// Splits the picture into components by its links; the tree links are the
// spanning forest that the shortest links make (the order is steps, then
// a, then b, as the network comes). A component keeps its tree links and
// the others that KeepExtraLinks keeps under the highest limit that keeps
// at most EXTRA_LINKS_PER_CIRCLE per circle in all (every one, in real
// networks): the rest are drawn but take no part in the layout.
std::vector<Component> SplitComponents(int count, const long long* radius, const NetworkLink* links, int linkCount) {
    std::vector<NetworkLink> sorted(links, links + linkCount);
    const auto shorter = [](const NetworkLink& x, const NetworkLink& y) {
        if (x.steps != y.steps) return x.steps < y.steps;
        return x.a != y.a ? x.a < y.a : x.b < y.b;
    };
    // The network comes in this order; a check is cheaper than a sort.
    if (!std::is_sorted(sorted.begin(), sorted.end(), shorter)) std::sort(sorted.begin(), sorted.end(), shorter);
    std::vector<int> parent(count);
    for (int i = 0; i < count; i++) parent[i] = i;
    std::vector<bool> inTree(sorted.size(), false), kept(sorted.size(), true);
    for (size_t k = 0; k < sorted.size(); k++) {
        const int x = FindSetRoot(&parent, sorted[k].a), y = FindSetRoot(&parent, sorted[k].b);
        if (x == y) continue;
        parent[std::max(x, y)] = std::min(x, y);
        inTree[k] = true;
    }
    std::vector<int> extra;
    for (size_t k = 0; k < sorted.size(); k++)
        if (!inTree[k]) extra.push_back((int)k);
    // Too many: the highest limit that keeps few enough, by bisection. The
    // number kept grows with the limit; should it not quite, the limit
    // found still keeps few enough, as limit 0 does.
    const long long mostKept = EXTRA_LINKS_PER_CIRCLE * (long long)count;
    if ((long long)extra.size() > mostKept) {
        int low = 0, high = count - 1;
        while (low < high) {
            const int middle = low + (high - low + 1) / 2;
            if (KeepExtraLinks(sorted, extra, count, middle, &kept) <= mostKept)
                low = middle;
            else
                high = middle - 1;
        }
        KeepExtraLinks(sorted, extra, count, low, &kept);
    }
    // Components in the order of their first member; the root of a set is
    // its smallest member.
    std::vector<int> componentOf(count, -1), place(count);
    std::vector<Component> components;
    for (int i = 0; i < count; i++) {
        const int root = FindSetRoot(&parent, i);
        if (componentOf[root] < 0) {
            componentOf[root] = (int)components.size();
            components.push_back({});
        }
        Component& component = components[componentOf[root]];
        place[i] = (int)component.members.size();
        component.members.push_back(i);
    }
    for (size_t k = 0; k < sorted.size(); k++) {
        if (!kept[k]) continue;
        const NetworkLink& link = sorted[k];
        Component& component = components[componentOf[FindSetRoot(&parent, link.a)]];
        component.links.push_back(
            {place[link.a], place[link.b], radius[link.a] + radius[link.b] + VisibleLinkLength(link.steps), inTree[k]});
    }
    return components;
}

// The tree of a component hung from root: each member's parent (root: -1)
// and the members in breadth-first order.
void HangTree(const std::vector<std::vector<int>>& neighbours, int root, std::vector<int>* parent,
              std::vector<int>* order) {
    parent->assign(neighbours.size(), -1);
    order->clear();
    order->push_back(root);
    for (size_t k = 0; k < order->size(); k++) {
        const int v = (*order)[k];
        for (int w : neighbours[v])
            if (w != root && (*parent)[w] < 0) {
                (*parent)[w] = v;
                order->push_back(w);
            }
    }
}

// The room each subtree asks for: the widths of its circles with the gap.
std::vector<long long> SubtreeWidths(const std::vector<int>& parent, const std::vector<int>& order,
                                     const std::vector<long long>& radius) {
    std::vector<long long> width(parent.size());
    for (size_t v = 0; v < width.size(); v++) width[v] = 2 * radius[v] + LAYOUT_GAP;
    for (size_t k = order.size(); k-- > 1;) width[parent[order[k]]] += width[order[k]];
    return width;
}

// Moves children out from their parent until, at the distance of each, the
// circle around the parent holds the circles about as far out and the
// lines to those further out, side by side within the angle. A bounded
// number of rounds: each can crowd the places further out.
void PushOutCrowdedChildren(const std::vector<long long>& circleWidths, long long spacing, long long angle,
                            std::vector<long long>* distance) {
    std::vector<long long>& at = *distance;
    const size_t count = at.size();
    for (int round = 0; round < 8; round++) {
        std::vector<size_t> order(count);
        for (size_t c = 0; c < count; c++) order[c] = c;
        std::sort(order.begin(), order.end(),
                  [&at](size_t p, size_t q) { return at[p] != at[q] ? at[p] < at[q] : p < q; });
        std::vector<long long> sortedAt(count), widthsBefore(count + 1, 0);
        for (size_t k = 0; k < count; k++) {
            sortedAt[k] = at[order[k]];
            widthsBefore[k + 1] = widthsBefore[k] + circleWidths[order[k]];
        }
        std::vector<long long> next = at;
        bool moved = false;
        for (size_t c = 0; c < count; c++) {
            const size_t near =
                std::lower_bound(sortedAt.begin(), sortedAt.end(), at[c] - spacing + 1) - sortedAt.begin();
            const size_t beyond =
                std::lower_bound(sortedAt.begin(), sortedAt.end(), at[c] + spacing) - sortedAt.begin();
            const long long held = widthsBefore[beyond] - widthsBefore[near] + (long long)(count - beyond) * LINE_SLOT;
            const long long need = held * TURN_PER_RADIAN / angle;
            if (need > at[c]) {
                next[c] = need;
                moved = true;
            }
        }
        at = next;
        if (!moved) return;
    }
}

// The distances at which the children of one circle stand: at least their
// links' lengths, on an arc around the parent far enough out for their
// circles side by side within the angle. Many children stand on several
// arcs, a circle's width apart, taken in turn around the parent, so that
// an arc holds its own circles and the lines to the arcs beyond. The
// number of arcs is the one that keeps the farthest child nearest, and
// more than one only where that saves a tenth.
std::vector<long long> ChildDistances(const std::vector<long long>& circleWidths, const std::vector<long long>& lengths,
                                      long long angle) {
    const int count = (int)circleWidths.size();
    const long long spacing = *std::min_element(circleWidths.begin(), circleWidths.end());
    std::vector<long long> best;
    long long bestFarthest = 0;
    for (int arcs = 1; arcs <= std::min(count, MOST_ARCS); arcs++) {
        long long inner = 0;
        for (int i = 0; i < arcs; i++) {
            long long held = 0;
            for (int c = 0; c < count; c++) held += c % arcs == i ? circleWidths[c] : c % arcs > i ? LINE_SLOT : 0;
            inner = std::max(inner, held * TURN_PER_RADIAN / angle - i * spacing);
        }
        std::vector<long long> distance(count);
        for (int c = 0; c < count; c++) distance[c] = std::max(lengths[c], inner + (c % arcs) * spacing);
        PushOutCrowdedChildren(circleWidths, spacing, angle, &distance);
        const long long farthest = *std::max_element(distance.begin(), distance.end());
        if (arcs == 1 || farthest * 10 < bestFarthest * 9) {
            best = distance;
            bestFarthest = farthest;
        }
    }
    return best;
}

// Siblings (members of the same parent) whose subtrees a link outside the
// tree joins: the two children of the deepest member above both ends of
// the link. all[x] lists every sibling tied to x; closeBy[x] those tied by
// a link that closes a cycle of at most SHORT_CYCLE links.
struct SiblingTies {
    std::vector<std::vector<int>> all, closeBy;
};

SiblingTies TieSiblings(const Component& component, const std::vector<int>& parent, const std::vector<int>& order) {
    std::vector<int> depth(parent.size(), 0);
    for (size_t k = 1; k < order.size(); k++) depth[order[k]] = depth[parent[order[k]]] + 1;
    SiblingTies ties = {std::vector<std::vector<int>>(parent.size()), std::vector<std::vector<int>>(parent.size())};
    for (const Link& link : component.links) {
        if (link.inTree) continue;
        int x = link.a, y = link.b;
        while (depth[x] > depth[y]) x = parent[x];
        while (depth[y] > depth[x]) y = parent[y];
        // One end above the other: no siblings to bring together.
        if (x == y) continue;
        while (parent[x] != parent[y]) x = parent[x], y = parent[y];
        ties.all[x].push_back(y);
        ties.all[y].push_back(x);
        const int below = depth[x] - 1;
        if ((depth[link.a] - below) + (depth[link.b] - below) + 1 <= SHORT_CYCLE) {
            ties.closeBy[x].push_back(y);
            ties.closeBy[y].push_back(x);
        }
    }
    return ties;
}

// The children of a circle (places in its lists of neighbours and links),
// in their order around it: the shortest links in the middle of its wedge
// and longer ones further to either side in turn, so that the long lines
// run out past the short ones instead of through them; then each child
// followed by the siblings tied to it, so that a cycle closes between
// neighbours instead of across other branches.
std::vector<int> ChildrenInWedgeOrder(const Component& component, const std::vector<int>& neighbours,
                                      const std::vector<int>& linkOf, int parent,
                                      const std::vector<std::vector<int>>& ties) {
    std::vector<int> byLength;
    for (size_t k = 0; k < neighbours.size(); k++)
        if (neighbours[k] != parent) byLength.push_back((int)k);
    std::stable_sort(byLength.begin(), byLength.end(), [&](int p, int q) {
        return component.links[linkOf[p]].length < component.links[linkOf[q]].length;
    });
    std::vector<int> before, after;
    for (size_t k = 0; k < byLength.size(); k++) (k % 2 == 0 ? after : before).push_back(byLength[k]);
    std::vector<int> order(before.rbegin(), before.rend());
    order.insert(order.end(), after.begin(), after.end());
    // Ties, as places in the order.
    std::vector<int> placeOfMember(component.members.size(), -1);
    for (size_t p = 0; p < order.size(); p++) placeOfMember[neighbours[order[p]]] = (int)p;
    std::vector<int> grouped;
    std::vector<bool> taken(order.size(), false);
    for (size_t first = 0; first < order.size(); first++) {
        if (taken[first]) continue;
        std::vector<int> queue = {(int)first};
        taken[first] = true;
        for (size_t q = 0; q < queue.size(); q++) {
            grouped.push_back(order[queue[q]]);
            std::vector<int> next;
            for (int sibling : ties[neighbours[order[queue[q]]]]) {
                const int p = placeOfMember[sibling];
                if (p >= 0 && !taken[p]) {
                    taken[p] = true;
                    next.push_back(p);
                }
            }
            std::sort(next.begin(), next.end());
            queue.insert(queue.end(), next.begin(), next.end());
        }
    }
    return grouped;
}

// The angles of the children's wedges, in their order (angle[c]), and the
// empty angle after each (angle[count + c]). The wedges share the angle in
// proportion to share, except that a run of siblings tied by short cycles
// takes at most a sixth of a turn each, the rest left empty on both sides:
// the cycle then closes on one side of the parent instead of round it.
std::vector<long long> WedgeAngles(const std::vector<long long>& share, long long spread,
                                   const std::vector<int>& children, const std::vector<int>& neighbours,
                                   const std::vector<std::vector<int>>& ties) {
    const size_t count = children.size();
    long long total = 0;
    for (long long s : share) total += s;
    std::vector<long long> angle(2 * count, 0);
    long long before = 0;
    for (size_t c = 0; c < count; c++) {
        angle[c] = spread * (before + share[c]) / total - spread * before / total;
        before += share[c];
    }
    // Runs of children tied to the one before.
    size_t first = 0;
    while (first < count) {
        size_t end = first + 1;
        while (end < count) {
            const std::vector<int>& tied = ties[neighbours[children[end]]];
            bool joined = false;
            for (size_t k = first; k < end && !joined; k++)
                joined = std::find(tied.begin(), tied.end(), neighbours[children[k]]) != tied.end();
            if (!joined) break;
            end++;
        }
        long long run = 0;
        for (size_t c = first; c < end; c++) run += angle[c];
        const long long most = (long long)(end - first) * (FULL_TURN / 6);
        if (end - first > 1 && run > most) {
            long long kept = 0;
            for (size_t c = first; c < end; c++) {
                angle[c] = angle[c] * most / run;
                kept += angle[c];
            }
            // The freed angle goes half before the run (after the child
            // before it) and half after it.
            const long long freed = run - kept;
            if (first > 0)
                angle[count + first - 1] += freed / 2;
            else
                angle[count + end - 1] += freed / 2;
            angle[count + end - 1] += freed - freed / 2;
        }
        first = end;
    }
    return angle;
}

// Places the spanning tree: the centroid (the member whose widest branch
// is narrowest) in the middle, and every subtree in a wedge around its
// parent with an angle proportional to the widths of its circles, each
// child on the line through the middle of its wedge, as far out as
// ChildDistances puts it. A wedge beyond a half turn is narrowed to one, so
// that no branch folds back over its parent, and one below an eighth of a
// turn widened to that, so that deep branches keep room to spread (at the
// cost of some overlap with their neighbours, which the force steps
// settle). The tree links keep the lengths found here, so that the force
// steps do not pull a crowd back in.
std::vector<NetworkPoint> SeedFromTree(Component* component, const std::vector<long long>& radius) {
    const int m = (int)component->members.size();
    std::vector<std::vector<int>> neighbours(m), linkOf(m);
    for (size_t k = 0; k < component->links.size(); k++) {
        const Link& link = component->links[k];
        if (!link.inTree) continue;
        neighbours[link.a].push_back(link.b);
        linkOf[link.a].push_back((int)k);
        neighbours[link.b].push_back(link.a);
        linkOf[link.b].push_back((int)k);
    }
    std::vector<int> parent, order;
    HangTree(neighbours, 0, &parent, &order);
    std::vector<long long> width = SubtreeWidths(parent, order, radius);
    int centre = 0;
    long long centreBranch = width[0] + 1;
    for (int v = 0; v < m; v++) {
        long long branch = width[0] - width[v];
        for (int w : neighbours[v])
            if (w != parent[v]) branch = std::max(branch, width[w]);
        if (branch < centreBranch) centre = v, centreBranch = branch;
    }
    HangTree(neighbours, centre, &parent, &order);
    width = SubtreeWidths(parent, order, radius);
    const SiblingTies ties = TieSiblings(*component, parent, order);

    std::vector<NetworkPoint> point(m, {0, 0});
    std::vector<long long> wedgeLow(m, 0), wedgeHigh(m, FULL_TURN);
    for (int v : order) {
        long long low = wedgeLow[v], high = wedgeHigh[v];
        if (v != centre) {
            const long long middle = (low + high) / 2;
            const long long half = std::min(std::max(high - low, FULL_TURN / 8), FULL_TURN / 2) / 2;
            low = middle - half;
            high = middle + half;
        }
        const std::vector<int> children =
            ChildrenInWedgeOrder(*component, neighbours[v], linkOf[v], parent[v], ties.all);
        if (children.empty()) continue;
        std::vector<long long> circleWidths, lengths;
        for (int k : children) {
            circleWidths.push_back(2 * radius[neighbours[v][k]] + LAYOUT_GAP);
            lengths.push_back(component->links[linkOf[v][k]].length);
        }
        const std::vector<long long> distance = ChildDistances(circleWidths, lengths, high - low);
        // The wedges: a child needs its circle's width, a subtree the
        // widths of its circles.
        long long total = 0;
        std::vector<long long> share(children.size());
        for (size_t c = 0; c < children.size(); c++) {
            share[c] = std::max(circleWidths[c], width[neighbours[v][children[c]]] - circleWidths[c]);
            total += share[c];
        }
        const std::vector<long long> angle = WedgeAngles(share, high - low, children, neighbours[v], ties.closeBy);
        long long start = low;
        for (size_t c = 0; c < children.size(); c++) {
            const int w = neighbours[v][children[c]];
            wedgeLow[w] = start;
            wedgeHigh[w] = start + angle[c];
            start = wedgeHigh[w] + angle[children.size() + c];
            long long& length = component->links[linkOf[v][children[c]]].length;
            length = distance[c];
            const long long middle = (wedgeLow[w] + wedgeHigh[w]) / 2;
            point[w].x = point[v].x + RoundedDivide(length * TurnCosine(middle), TRIG_ONE);
            point[w].y = point[v].y + RoundedDivide(length * TurnSine(middle), TRIG_ONE);
        }
    }
    return point;
}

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
        const long long length = Length(dx, dy);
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
    for (const std::pair<int, int>& pair : NearPairs(grid, point, radius)) {
        const int a = pair.first, b = pair.second;
        const long long need = radius[a] + radius[b] + LAYOUT_GAP;
        const long long dx = point[b].x - point[a].x, dy = point[b].y - point[a].y;
        if (dx * dx + dy * dy >= need * need) continue;
        const long long length = Length(dx, dy);
        if (length == 0) {
            const NetworkPoint away = ApartDirection(a, b);
            AddOpposite(push, b, a, away.x, away.y, TRIG_ONE, need / 2);
            continue;
        }
        const long long half = (need - length) / 2;
        AddOpposite(push, b, a, dx, dy, length, half);
    }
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
        for (size_t v = 0; v < m; v++) {
            long long dx = push.x[v], dy = push.y[v];
            const long long move = Length(dx, dy);
            if (move > most) {
                dx = RoundedDivide(dx * most, move);
                dy = RoundedDivide(dy * most, move);
            }
            (*point)[v].x += dx;
            (*point)[v].y += dy;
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

// A quarter turn for a component taller than wide, so that a page holds it
// the way the legend beside it expects.
void TurnToLandscape(const std::vector<long long>& radius, std::vector<NetworkPoint>* point) {
    const NetworkBox box = CircleBox(*point, radius.data());
    if (box.bottom - box.top <= box.right - box.left) return;
    for (NetworkPoint& p : *point) p = {-p.y, p.x};
}

}  // namespace

void SeparateCircles(const std::vector<long long>& radius, std::vector<NetworkPoint>* point) {
    std::vector<NetworkPoint>& at = *point;
    for (int pass = 0; pass < SEPARATION_PASSES; pass++) {
        const CircleGrid grid = BinCircles(at, radius, MIN_CIRCLE_GAP / 2);
        bool moved = false;
        for (const std::pair<int, int>& pair : NearPairs(grid, at, radius)) {
            const int a = pair.first, b = pair.second;
            const long long need = radius[a] + radius[b] + MIN_CIRCLE_GAP;
            long long dx = at[b].x - at[a].x, dy = at[b].y - at[a].y;
            if (dx * dx + dy * dy >= need * need) continue;
            moved = true;
            long long length = Length(dx, dy);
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
        }
        // A pass that moves nothing has tested every pair at the positions
        // its grid was built from.
        if (!moved) return;
    }
    // A crowd the passes could not open: of each pair still too close, the
    // smaller circle (or the later of two equal ones) moves to a free spot.
    // Every such pair loses a member to a free spot, so none is left.
    const CircleGrid grid = BinCircles(at, radius, MIN_CIRCLE_GAP / 2);
    std::vector<bool> moving(at.size(), false);
    for (const std::pair<int, int>& pair : NearPairs(grid, at, radius)) {
        const int a = pair.first, b = pair.second;
        const long long need = radius[a] + radius[b] + MIN_CIRCLE_GAP;
        const long long dx = at[b].x - at[a].x, dy = at[b].y - at[a].y;
        if (dx * dx + dy * dy >= need * need || moving[a] || moving[b]) continue;
        moving[radius[a] < radius[b] ? a : b] = true;
    }
    for (size_t c = 0; c < at.size(); c++)
        if (moving[c]) MoveToFreeSpot(radius, (int)c, &at);
}

long long UnitRadius(int largestFrequency) {
    const long long unit = LARGEST_RADIUS * LARGEST_RADIUS / std::max(1, largestFrequency);
    return std::min(UNIT_RADIUS_HIGH, std::max(UNIT_RADIUS_LOW, IntegerSquareRoot(unit)));
}

long long CircleRadius(long long unitRadius, int frequency) {
    return IntegerSquareRoot(unitRadius * unitRadius * std::max(1, frequency));
}

NetworkBox CircleBox(const std::vector<NetworkPoint>& point, const long long* radius) {
    if (point.empty()) return {0, 0, 0, 0};
    NetworkBox box = {point[0].x - radius[0], point[0].x + radius[0], point[0].y - radius[0], point[0].y + radius[0]};
    for (size_t v = 1; v < point.size(); v++) {
        box.left = std::min(box.left, point[v].x - radius[v]);
        box.right = std::max(box.right, point[v].x + radius[v]);
        box.top = std::min(box.top, point[v].y - radius[v]);
        box.bottom = std::max(box.bottom, point[v].y + radius[v]);
    }
    return box;
}

long long VisibleLinkLength(int steps) {
    if (steps <= 0) return 250;
    if (steps <= 10) return 250 + 70 * steps;
    return 950 + 30 * std::min(steps - 10, 30);
}

std::vector<NetworkPoint> LayOutNetwork(int count, const long long* radius, const NetworkLink* links, int linkCount) {
    std::vector<NetworkPoint> point(count, {0, 0});
    std::vector<Component> components = SplitComponents(count, radius, links, linkCount);
    // Components on shelves, left to right, a shelf about as wide as the
    // square root of the area they need.
    long long area = 0;
    for (int i = 0; i < count; i++) area += (2 * radius[i] + LAYOUT_GAP) * (2 * radius[i] + LAYOUT_GAP);
    const long long shelfWidth = IntegerSquareRoot(area) * 3 / 2;
    long long shelfX = 0, shelfY = 0, shelfHeight = 0;
    for (Component& component : components) {
        const int m = (int)component.members.size();
        std::vector<long long> localRadius(m);
        for (int v = 0; v < m; v++) localRadius[v] = radius[component.members[v]];
        std::vector<NetworkPoint> local = SeedFromTree(&component, localRadius);
        ForceSteps(component, localRadius, &local);
        SeparateCircles(localRadius, &local);
        TurnToLandscape(localRadius, &local);
        const NetworkBox box = CircleBox(local, localRadius.data());
        const long long left = box.left, right = box.right, top = box.top, bottom = box.bottom;
        if (shelfX > 0 && shelfX + (right - left) > shelfWidth) {
            shelfX = 0;
            shelfY += shelfHeight + LAYOUT_GAP;
            shelfHeight = 0;
        }
        for (int v = 0; v < m; v++) {
            point[component.members[v]].x = local[v].x - left + shelfX;
            point[component.members[v]].y = local[v].y - top + shelfY;
        }
        shelfX += right - left + LAYOUT_GAP;
        shelfHeight = std::max(shelfHeight, bottom - top);
    }
    return point;
}
