#pragma once

#include <string>
#include <vector>

#include "output/EventJson.h"

#include "trace/draw/Lanes.h"

namespace vq::htmlreport {

// The lanes chart as an SVG element that stands on its own as XML and inline in HTML5; every
// text from the log in it is valid UTF-8 and escaped. `title` names the chart for readers.
// `events`, where given, are marked where they started, on their location's lane (on every
// lane for all locations), each with what the desktop was told.
std::string LanesAsSvg(const trace::LanesDrawing& drawing, const std::string& title,
                       const std::vector<output::EventEntry>* events = nullptr);

}  // namespace vq::htmlreport
