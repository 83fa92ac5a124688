#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "output/EventJson.h"

#include "trace/draw/Lanes.h"

namespace vq::htmlreport {

// The lanes chart as an SVG element that stands on its own as XML and inline in HTML5; every
// text from the log in it is valid UTF-8 and escaped. `title` names the chart for readers.
// `events`, where given, are marked where they started, on their location's lane (on every
// lane for all locations), each with what the desktop was told.
// What a chart of one incident points at: the incident's own span, shaded under the data, and
// the lanes it hit, marked beside their labels.
struct LanesFocus {
  std::optional<trace::PixelBox> span;
  std::array<bool, trace::SeriesCount> hit{};
};

std::string LanesAsSvg(const trace::LanesDrawing& drawing, const std::string& title,
                       const std::vector<output::EventEntry>* events = nullptr,
                       const LanesFocus* focus = nullptr);

}  // namespace vq::htmlreport
