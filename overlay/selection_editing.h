#pragma once
// How the mouse and the arrow keys edit the overlay's selection: which edge or corner a point
// grabs, where a drag or a key puts the selection, the cursor that goes with a grab, where the
// size readout stands, and the band of the window that a change of the selection repaints.
// Everything is in the overlay's client coordinates.

#include <cstdint>

#include "geometry/rect.h"

// What a press grabs, clockwise from the top-left corner. There is no code for the inside: the
// selection cannot be moved as a whole.
constexpr int32_t HIT_NONE = 0;  // a press starts a new selection
constexpr int32_t HIT_TOP_LEFT = 1;
constexpr int32_t HIT_TOP = 2;
constexpr int32_t HIT_TOP_RIGHT = 3;
constexpr int32_t HIT_RIGHT = 4;
constexpr int32_t HIT_BOTTOM_RIGHT = 5;
constexpr int32_t HIT_BOTTOM = 6;
constexpr int32_t HIT_BOTTOM_LEFT = 7;
constexpr int32_t HIT_LEFT = 8;

// A pointer grabs an edge up to this many pixels on either side of it.
constexpr int32_t GRAB_TOLERANCE = 3;
// A dragged edge stops this many pixels short of the opposite one.
constexpr int32_t MIN_DRAGGED_SPAN = 2;
// The guide text keeps clear of the frame by these margins: before (left of and above) the
// selection and after (right of and below) it. The frame itself lies one pixel outside the
// right and bottom edges, hence the extra pixel after.
constexpr int32_t TEXT_MARGIN_BEFORE = 16;
constexpr int32_t TEXT_MARGIN_AFTER = 17;

enum class CursorKind { Cross, SizeNS, SizeWE, SizeNWSE, SizeNESW };

// The edge or corner of selection that a press at p grabs; HIT_NONE for an empty selection.
int32_t HitTest(const Rect& selection, Point p);

// A new selection spanning anchor and pointer in either direction; the larger coordinate's
// column and row stay outside it (right and bottom are exclusive).
Rect NewSelection(Point anchor, Point pointer);

// The selection after the grabbed edges follow the pointer, each kept MIN_DRAGGED_SPAN pixels
// from the opposite edge. HIT_NONE (or an unknown code) leaves the selection as it is.
Rect DragSelection(const Rect& selection, int32_t dragKind, Point pointer);

CursorKind CursorForHit(int32_t hitCode);

// What Rectangle() is given to draw the frame: it covers the first column and row and lies
// one pixel outside the right and bottom edges.
Rect FrameRectangle(const Rect& selection);

// The part of the window kept free of guide text round a selection, whether empty or not.
Rect GuideTextExclusion(const Rect& selection);

// Top-left of the guide text: at the primary monitor's left edge, its top one and a half text
// heights above the primary monitor's bottom edge.
Point GuideTextOrigin(const Rect& primary, int32_t textHeight);

// The band that a change of the selection repaints: Clip, less Inside when ExcludeInside is
// set (the part strictly inside both frames, where nothing changes).
struct RepaintBand {
    bool Repaint = false;
    Rect Clip;
    bool ExcludeInside = false;
    Rect Inside;
};

RepaintBand SelectionRepaintBand(const Rect& before, const Rect& after);

// The arrow keys. Alone or with Shift an arrow moves the whole selection; with Ctrl it moves the
// right edge (left and right arrows) or the bottom edge (up and down arrows), so the selection
// shrinks or grows from its top-left corner. Shift makes the step ten pixels instead of one.
enum class ArrowKey { Left, Up, Right, Down };
constexpr int32_t ARROW_STEP = 1;
constexpr int32_t ARROW_STEP_WITH_SHIFT = 10;

// The points the pointer may take in a client area: a selection made with the mouse has its
// edges there, the rightmost column and the bottom row staying outside it.
Rect MouseReach(const Rect& client);

// The selection after an arrow key. It stays inside reach (a step is cut short at its edge)
// and never becomes empty: a moved right or bottom edge stops one pixel past the left or top
// one. An empty selection stays as it is: there is nothing to move yet.
Rect ArrowKeySelection(const Rect& selection, ArrowKey key, bool shift, bool control,
                       const Rect& reach);

// The size readout's plate: text of textWidth x textHeight with READOUT_PADDING round it, kept
// clear of the frame by the guide text's margins. It stands below the selection, its left edge
// under the selection's; above the selection when there is no room below; inside the
// selection's top-left corner when there is room on neither side; always moved sideways into
// the client area.
constexpr int32_t READOUT_PADDING = 3;
Rect SizeReadoutPlate(const Rect& selection, int32_t textWidth, int32_t textHeight,
                      const Rect& client);
