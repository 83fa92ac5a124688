/*
 * Converts the palette's Rgb colours, alpha included, into QColor for the Qt views.
 */
#include "viewer/Colours.h"

#include <cstddef>

namespace vq::viewer {

QColor ToQColor(trace::Rgb colour) {
  return QColor(colour.r, colour.g, colour.b, colour.alpha);
}
// k must index trace::palette::Locations.
QColor LocationColour(int k) {
  return ToQColor(trace::palette::Locations[static_cast<std::size_t>(k)]);
}
QColor OutageColour() {
  return ToQColor(trace::palette::ChartOutage);
}
QColor GapColour() {
  return ToQColor(trace::palette::ChartGap);
}

}  // namespace vq::viewer
