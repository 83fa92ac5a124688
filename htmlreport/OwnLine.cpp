/*
 * Totals a range's local outages from an incident list. Only the seconds of each outage that lie
 * inside the range count, and those seconds are split across the 24 clock hours to find the worst
 * hour.
 */
#include "htmlreport/OwnLine.h"

#include <algorithm>
#include <array>

namespace vq::htmlreport {

OwnLine OwnLineIn(const std::vector<trace::Incident>& incidents, trace::TimeRange range) {
  OwnLine line;
  std::array<std::uint64_t, 24> byHour{};
  for (const trace::Incident& incident : incidents) {
    if (incident.kind != trace::IncidentKind::LocalOutage) continue;
    const trace::LocalSeconds from = std::max(incident.start, range.from);
    const trace::LocalSeconds to = std::min(incident.end, range.to);
    if (from >= to) continue;
    ++line.outages;
    line.totalS += to - from;
    line.longestS = std::max(line.longestS, to - from);
    // Hour by hour: an outage across the full hour counts in both.
    for (trace::LocalSeconds t = from; t < to;) {
      // Floors to the hour even for negative t: t = -10 gives ((-10 % 3600) + 3600) % 3600 = 3590,
      // so hourStart = -3600.
      const trace::LocalSeconds hourStart = t - ((t % 3600) + 3600) % 3600;
      const trace::LocalSeconds next = std::min(to, hourStart + 3600);
      const auto hour =
          static_cast<std::size_t>(((hourStart % trace::SecondsPerDay) + trace::SecondsPerDay) %
                                   trace::SecondsPerDay / 3600);
      byHour[hour] += static_cast<std::uint64_t>(next - t);
      t = next;
    }
  }
  for (int h = 0; h < 24; ++h) {
    // Strict >: ties keep the earlier hour, and with no outage seconds worstHour stays empty.
    if (byHour[h] > line.worstHourS) {
      line.worstHourS = byHour[h];
      line.worstHour = h;
    }
  }
  return line;
}

}  // namespace vq::htmlreport
