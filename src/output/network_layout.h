// What the files of the network layout share (network_layout.cpp splits
// the picture and places the components; network_seeding.cpp seeds a
// component from its spanning tree; network_forces.cpp runs the force
// steps and moves circles apart; network_clearing.cpp moves circles off
// lines, for network_pins.cpp too). Private to those files.
#ifndef TARVELLO_OUTPUT_NETWORK_LAYOUT_H
#define TARVELLO_OUTPUT_NETWORK_LAYOUT_H

#include "output/network_drawing.h"

#include <vector>

// Room the layout keeps between two circles: in the seeding, the force
// steps and between components.
const long long LAYOUT_GAP = 140;
// The clearing of lines at the end of the layout takes the links the force
// steps leave out as well, where all the links number at most this many
// per circle: they are drawn, and their lines must clear the circles too;
// beyond that only the links the force steps take, which bounds its work.
// The same bound holds for the free circles of a layout file.
const long long CLEARED_LINKS_PER_CIRCLE = 32;

// The widest a component grows (by the spreads of MoveCirclesOffLines or
// on a ring), which keeps every product of coordinates within 64 bits.
const long long MOST_LAYOUT_WIDTH = 100000000;

// The room a line keeps from a circle it passes, beyond the circle.
const long long LINE_ROOM = 10;

struct Link {
    int a, b;
    long long length;  // centre to centre
    bool inTree;
};

// A component of the network: its members (positions in the whole picture)
// and its links, both counted within the component: those the layout takes,
// and those it leaves out (drawn all the same).
struct Component {
    std::vector<int> members;
    std::vector<Link> links;
    std::vector<Link> leftOut;
};

// Places the spanning tree of a component around its centroid (step 1 of
// LayOutNetwork) and gives the tree links the lengths found there.
std::vector<NetworkPoint> SeedFromTree(Component* component, const std::vector<long long>& radius);

// The force steps (step 2 of LayOutNetwork) on the centres of a component.
void ForceSteps(const Component& component, const std::vector<long long>& radius, std::vector<NetworkPoint>* point);

// The last step of LayOutNetwork on a component: every circle that one of
// the links passes under, other than its ends, moves off the line, and the
// circles are kept apart again, in a bounded number of rounds. Returns
// whether a round found nothing to move.
bool ClearLinesOfCircles(const std::vector<Link>& links, const std::vector<long long>& radius,
                         std::vector<NetworkPoint>* point);

// After ClearLinesOfCircles, where it leaves lines under circles: each
// circle that a line still passes under, or that still overlaps another,
// or else an end of that line, moves to the spot on rings around it where
// it takes part in the fewest of those faults, where that is fewer than
// before; round after round within a bound on the work, and where faults
// remain the component spreads out and the moves start again, a bounded
// number of times. Returns whether no fault is left.
bool MoveCirclesOffLines(const std::vector<Link>& links, const std::vector<long long>& radius,
                         std::vector<NetworkPoint>* point);

// The moves of MoveCirclesOffLines where some circles stand fixed (a
// layout file places them): only those free marks move, and nothing
// spreads.
void MoveFreeCirclesOffLines(const std::vector<Link>& links, const std::vector<long long>& radius,
                             const std::vector<char>& free, std::vector<NetworkPoint>* point);

// network_ring.cpp: for a component with more links per circle than
// CLEARED_LINKS_PER_CIRCLE, places its circles on a convex ring in a
// depth-first order of its spanning tree, of the smallest whole radius
// that keeps every line off every circle but its ends by LINE_ROOM and no
// two circles closer than MIN_CIRCLE_GAP. Returns false, placing nothing,
// where that ring would be wider than MOST_LAYOUT_WIDTH.
bool PlaceOnConvexRing(const Component& component, const std::vector<long long>& radius,
                       std::vector<NetworkPoint>* point);

#endif
