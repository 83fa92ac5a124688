#pragma once

#include <string>

#include "trace/Lanes.h"

namespace vq::htmlreport {

// The chart's colours, which the page's legend shows too.
inline constexpr const char* LaneBackground = "#f5f6f8";
inline constexpr const char* BandColour = "#9cc3e6";
inline constexpr const char* MedianColour = "#1d4f86";
inline constexpr const char* LossColour = "#d62728";
inline constexpr const char* ClipColour = "#7b1fa2";
inline constexpr const char* OutageColour = "#f4a3a3";
inline constexpr const char* GapColour = "#d4d4d4";

// The lanes chart as an SVG element that stands on its own as XML and inline in HTML5; every
// text from the log in it is valid UTF-8 and escaped. `title` names the chart for readers.
std::string LanesAsSvg(const trace::LanesDrawing& drawing, const std::string& title);

}  // namespace vq::htmlreport
