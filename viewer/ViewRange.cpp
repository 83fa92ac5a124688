/*
 * Adjusts chart views, which are time ranges in seconds. Zoom, pan, preset spans and incident
 * spans each build a candidate range and pass it to ClampView. ClampView enforces MinViewSeconds
 * and slides the range inside the bounds.
 */
#include "viewer/ViewRange.h"

#include <algorithm>
#include <cmath>

namespace vq::viewer {

TimeRange ClampView(TimeRange view, TimeRange bounds) {
  // With view {990, 1000} and bounds {0, 1000}, span becomes 30 and from is clamped to 970, which
  // gives {970, 1000}.
  LocalSeconds span = std::max(view.to - view.from, MinViewSeconds);
  const LocalSeconds room = bounds.to - bounds.from;
  if (room <= 0) return {view.from, view.from + span};
  // With bounds shorter than MinViewSeconds, the result is the bounds themselves and can be
  // narrower than 30.
  if (span >= room) return bounds;
  LocalSeconds from = std::clamp(view.from, bounds.from, bounds.to - span);
  return {from, from + span};
}

TimeRange ZoomAround(TimeRange view, LocalSeconds anchor, double factor, TimeRange bounds) {
  const double span = static_cast<double>(view.to - view.from);
  const double newSpan = std::max(span * factor, static_cast<double>(MinViewSeconds));
  // With view {0, 100}, anchor 25 and factor 0.5, share is 0.25, newSpan is 50 and from is 25 -
  // 13, which gives {12, 62}.
  const double share = span > 0 ? static_cast<double>(anchor - view.from) / span : 0.5;
  const auto from = anchor - static_cast<LocalSeconds>(std::llround(share * newSpan));
  return ClampView({from, from + static_cast<LocalSeconds>(std::llround(newSpan))}, bounds);
}

TimeRange PanBy(TimeRange view, LocalSeconds seconds, TimeRange bounds) {
  return ClampView({view.from + seconds, view.to + seconds}, bounds);
}

TimeRange PresetSpan(TimeRange view, LocalSeconds seconds, TimeRange bounds) {
  if (ShowsEnd(view, bounds)) return ClampView({bounds.to - seconds, bounds.to}, bounds);
  const LocalSeconds middle = view.from + (view.to - view.from) / 2;
  return ClampView({middle - seconds / 2, middle - seconds / 2 + seconds}, bounds);
}

TimeRange AroundSpan(LocalSeconds from, LocalSeconds to, TimeRange bounds) {
  // An incident from 100 to 400 gets a 300 s margin, giving {-200, 700} before clamping.
  const LocalSeconds margin = std::max<LocalSeconds>(60, to - from);
  return ClampView({from - margin, to + margin}, bounds);
}

bool ShowsEnd(TimeRange view, TimeRange bounds) {
  return view.to >= bounds.to;
}

}  // namespace vq::viewer
