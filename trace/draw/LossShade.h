#pragma once

#include <cstdint>

#include "trace/draw/ColumnFold.h"
#include "trace/draw/Palette.h"

namespace vq::trace {

// How much of a pixel column a location lost: the share of the column's logged seconds in
// which its drop count rose (0 where the column has no rows).
double LossShare(const ColumnValue& value, std::uint32_t rows);

// Loss marks are drawn in this many strengths, so that a back end paints each strength as one
// batch (a path, a run of rectangles) however many columns a view has.
inline constexpr int LossShades = 16;

// The strength of a column's loss mark, 0 (no loss) to LossShades (lost all along): the square
// root of the share, so that a stray second in a long column stays a faint trace near the
// lane's background while a cut is solid, and any loss still shows.
int LossShade(double share);

// The opacity of a mark of that strength over what is under it.
double LossOpacity(int shade);

// `top` laid over `below` at `opacity`, as one opaque colour.
Rgb Over(Rgb top, double opacity, Rgb below);

// A loss mark of that strength as one opaque colour over the lane's background.
Rgb LossMarkColour(int shade, Rgb mark = palette::LossMark, Rgb below = palette::LaneBackground);

}  // namespace vq::trace
