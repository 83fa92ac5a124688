#pragma once

#include "trace/log/LocalTime.h"
#include "trace/analysis/Summary.h"

namespace vq::viewer {

using trace::LocalSeconds;
using trace::TimeRange;

// The narrowest view: a few dozen seconds still show single samples.
inline constexpr LocalSeconds MinViewSeconds = 30;

// A view of at least the narrowest span, inside `bounds` where it fits (bounds a little wider
// than the file, so the first and last seconds are not on the frame).
TimeRange ClampView(TimeRange view, TimeRange bounds);

// Zooms by `factor` (below 1 zooms in) keeping `anchor` where it is on the screen.
TimeRange ZoomAround(TimeRange view, LocalSeconds anchor, double factor, TimeRange bounds);

// Moves the view by `seconds` (negative: back in time), staying inside the bounds.
TimeRange PanBy(TimeRange view, LocalSeconds seconds, TimeRange bounds);

// A span of `seconds`: the last ones when the view shows the end of the file (so it keeps
// following it), else around the view's middle.
TimeRange PresetSpan(TimeRange view, LocalSeconds seconds, TimeRange bounds);

// A span with a margin either side, so an incident shows with what came before and after it.
TimeRange AroundSpan(LocalSeconds from, LocalSeconds to, TimeRange bounds);

// True when the view reaches the end of the bounds: new rows should stay in sight.
bool ShowsEnd(TimeRange view, TimeRange bounds);

}  // namespace vq::viewer
