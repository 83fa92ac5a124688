#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "trace/Incidents.h"
#include "trace/Summary.h"

namespace vq::htmlreport {

// How the user's own line fared in a range: its local outages.
struct OwnLine {
  std::uint64_t outages = 0;
  trace::LocalSeconds totalS = 0;
  trace::LocalSeconds longestS = 0;
  // The clock hour (0..23) that held the most local outage seconds; none without outages.
  std::optional<int> worstHour;
  std::uint64_t worstHourS = 0;
};

// From the incidents that touch the range, counting only their seconds inside it.
OwnLine OwnLineIn(const std::vector<trace::Incident>& incidents, trace::TimeRange range);

}  // namespace vq::htmlreport
