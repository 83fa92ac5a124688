#pragma once

#include <QString>
#include <cstdint>

#include "text/Durations.h"
#include "text/Numbers.h"

namespace vq::viewer {

// A figure as the window has always shown it, half-way values rounded as Qt does.
inline QString FigureText(double value, int decimals) {
  return QString::fromStdString(text::FixedText(value, decimals, text::HalfWay::AwayFromZero));
}

// The window shows both parts of a duration: "1 h 0 min".
inline QString DurationText(std::uint64_t seconds) {
  return QString::fromStdString(
      text::DurationText(static_cast<std::int64_t>(seconds), text::DurationStyle::BothParts));
}

}  // namespace vq::viewer
