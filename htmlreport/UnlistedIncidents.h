#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "trace/analysis/Incidents.h"
#include "trace/analysis/Summary.h"

namespace vq::htmlreport {

// The most incidents a report lists one by one: the worst, as the summary picks them. A log
// of back-to-back spikes has tens of millions; the rest are counted by kind and clock hour.
inline constexpr std::size_t ListedIncidents = 300;

// The incidents of the range left out of the report's list, by kind and by the clock hour
// (of the day) they start in.
class UnlistedIncidents {
 public:
  static constexpr int KindCount = 3;

  // Counts every incident of the range handed here, then takes back those listed.
  void Count(const trace::Incident& incident, trace::TimeRange range);
  void TakeBackListed(const std::vector<trace::Incident>& listed, trace::TimeRange range);

  std::uint64_t Total() const;
  std::uint64_t Of(trace::IncidentKind kind) const;
  std::uint64_t At(trace::IncidentKind kind, int hour) const {
    return counts_[static_cast<std::size_t>(kind)][static_cast<std::size_t>(hour)];
  }

 private:
  void Add(const trace::Incident& incident, trace::TimeRange range, std::int64_t by);
  std::array<std::array<std::int64_t, 24>, KindCount> counts_{};
};

// "and 32,537,524 more latency spikes, 2,100 to 2,300 an hour" per kind, and a table of the
// counts by clock hour; nothing when every incident is listed. `hours`: the range's clock
// hours, for how long each was measured.
std::string UnlistedIncidentsHtml(const UnlistedIncidents& unlisted,
                                  const std::vector<trace::HourSummary>& hours);

}  // namespace vq::htmlreport
