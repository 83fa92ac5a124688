#pragma once

#include <string>

#include "trace/draw/Lanes.h"

namespace vq::htmlreport {

// The lanes chart as an SVG element that stands on its own as XML and inline in HTML5; every
// text from the log in it is valid UTF-8 and escaped. `title` names the chart for readers.
std::string LanesAsSvg(const trace::LanesDrawing& drawing, const std::string& title);

}  // namespace vq::htmlreport
