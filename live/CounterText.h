#pragma once

#include <cstdint>
#include <string>

namespace vq {

// A board number as the window and the log show it: plain decimal digits, a lone 0 for zero.
std::string CounterText(std::int64_t value);

}  // namespace vq
