#pragma once

#include <cstdint>
#include <string>

namespace vq::text {

// The report has always left out a zero second part ("1 h", "12 min"), the window has
// always shown both parts ("1 h 0 min", "12 min 0 s"); each keeps its own.
enum class DurationStyle {
  DropZeroPart,  // the HTML report
  BothParts,     // the trace window
};

// "45 s", "12 min 5 s", "3 h 20 min", "2 d 4 h": the two largest units, whole numbers.
std::string DurationText(std::int64_t seconds, DurationStyle style);

}  // namespace vq::text
