#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "trace/log/LatencyStore.h"

namespace vq::trace {

struct Rgb {
  std::uint8_t r, g, b;
  std::uint8_t alpha = 0xFF;
  bool operator==(const Rgb&) const = default;
};

// "#rrggbb", as SVG and CSS take it; the alpha is left out.
std::string HexColour(Rgb colour);

// Every colour the window's chart and the report's lanes paint, in one place so that the two
// pictures and their legends stay one language. The report keeps its own lighter shades for
// the outage and gap fills and the band stroke, as print and a light page want them.
namespace palette {

// Blue, orange, bluish green, reddish purple, sky blue, vermilion, black: told apart by
// colour-blind readers too.
inline constexpr std::array<Rgb, SeriesCount> Locations = {
    Rgb{0x00, 0x72, 0xB2}, Rgb{0xE6, 0x9F, 0x00}, Rgb{0x00, 0x9E, 0x73}, Rgb{0xCC, 0x79, 0xA7},
    Rgb{0x56, 0xB4, 0xE9}, Rgb{0xD5, 0x5E, 0x00}, Rgb{0x00, 0x00, 0x00}};

inline constexpr Rgb LaneBackground{0xF5, 0xF6, 0xF8};
inline constexpr Rgb LossMark{0xD6, 0x27, 0x28};
inline constexpr Rgb ClipMark{0x7B, 0x1F, 0xA2};
inline constexpr Rgb LaneLabelBackground{0xFF, 0xFF, 0xFF, 200};
inline constexpr Rgb LaneLabelText{0x22, 0x22, 0x22};
inline constexpr Rgb LossTick{0xC0, 0x00, 0x00};

// The window's chart: the outage shading is translucent over the plot.
inline constexpr Rgb ChartOutage{0xFF, 0x50, 0x50, 0x60};
inline constexpr Rgb ChartGap{0xE4, 0xE4, 0xE4};

// The report's lanes.
inline constexpr Rgb ReportBand{0x9C, 0xC3, 0xE6};
inline constexpr Rgb ReportMedian{0x1D, 0x4F, 0x86};
inline constexpr Rgb ReportOutage{0xF4, 0xA3, 0xA3};
inline constexpr Rgb ReportGap{0xD4, 0xD4, 0xD4};
// The span an incident's own chart is about, and its edges.
inline constexpr Rgb ReportIncidentSpan{0xFF, 0xD5, 0x6B};
inline constexpr Rgb ReportIncidentEdge{0xB7, 0x79, 0x1F};
// What the desktop was told, where it started.
inline constexpr Rgb ReportEvent{0x7A, 0x1F, 0xA2};

}  // namespace palette
}  // namespace vq::trace
