#pragma once

#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "trace/paths/PathLog.h"

namespace vq::test {

inline constexpr const char* ServerAddress = "203.0.113.50";

// One TTL written as "ADDRESS RTT RTT ...", "*" for a probe that went unanswered and "-" for
// an address that never answered; several routers at one TTL are split by "|":
//   "192.168.1.1 0.5 * 0.6"   "- * * *"   "198.51.100.1 9 | 198.51.100.2 10 *"
inline trace::PathTrace MakeTrace(bool reached, const std::vector<std::string>& hops,
                                  const std::string& location = "Location CEU-5",
                                  trace::LocalSeconds time = 0) {
  trace::PathTrace trace;
  trace.time = time;
  trace.location = location;
  trace.host = "ceu5.example.net";
  trace.address = ServerAddress;
  trace.reached = reached;
  for (std::size_t i = 0; i < hops.size(); ++i) {
    std::istringstream ttl(hops[i]);
    std::string part;
    while (std::getline(ttl, part, '|')) {
      std::istringstream words(part);
      trace::PathHop hop;
      hop.ttl = static_cast<int>(i) + 1;
      std::string word;
      words >> word;
      if (word != "-") hop.address = word;
      while (words >> word) {
        hop.rttMs.push_back(word == "*" ? std::nullopt : std::optional(std::stod(word)));
      }
      trace.hops.push_back(hop);
    }
  }
  return trace;
}

// The trace as the measuring program writes it when started at `time`
// ("2026-12-16T14:00:05+01:00"): one line of the path log, without its LF.
inline std::string PathLine(trace::PathRecord record, const std::string& time) {
  const auto zoned = trace::ParseZonedIso(time);
  if (!zoned) throw std::invalid_argument("not a time with its UTC offset: " + time);
  record.time = zoned->first;
  record.utcOffsetMinutes = zoned->second;
  return trace::WritePathLine(record);
}

// A clean route of four hops: the user's router, the provider's, a router on the way, the
// server.
inline std::vector<std::string> CleanRoute() {
  return {"192.168.1.1 0.5 0.6 0.4", "100.64.0.1 5 5.2 5.1", "198.51.100.9 10 11 10.5",
          "203.0.113.50 20 21 22"};
}

}  // namespace vq::test
