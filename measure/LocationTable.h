#pragma once

#include <array>
#include <string_view>

#include "measure/MeasurementBoard.h"

namespace vq {

struct LocationEntry {
  LocationIndex index;
  std::string_view label;
  std::string_view serverHost;
};

using LocationTable = std::array<LocationEntry, LocationCount>;

// The seven built-in locations, in location order.
const LocationTable& BuiltInLocationTable();

// Start-up: the host names of locations 1..7, then their labels.
void FillLocationTable(MeasurementBoard& board, const LocationTable& table);

}  // namespace vq
