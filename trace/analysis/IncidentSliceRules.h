#pragma once

#include "trace/log/LatencyStore.h"
#include "trace/log/LocalTime.h"

namespace vq::trace {

// How far around a slice of the file its incidents' finders run (see IncidentSlices.cpp).
// Enough for the finders to settle: the spike window's five minutes either side, rounded out
// to clock minutes, the join, and room for the clock's small steps back within a segment.
inline constexpr LocalSeconds ContextSeconds = 900;
inline constexpr LocalSeconds AfterSeconds = 900;
// A segment whose clock steps back further than this below the latest time (a little at a
// time, each step within the tolerance) is searched whole: its samples may stand too far from
// their clock minutes for the margins above.
inline constexpr LocalSeconds MaxDepthSeconds = 60;
// Long blocks are cut into pieces so that a slice can end inside one.
inline constexpr RowIndex MinPieceRows = 60;
inline constexpr RowIndex MaxPieceRows = 512;

}  // namespace vq::trace
