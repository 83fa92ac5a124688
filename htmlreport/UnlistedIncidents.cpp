/*
 * Keeps counts of incidents by kind and clock hour, so the report can say how many it left out.
 * Count adds each incident that overlaps the range and TakeBackListed subtracts the listed ones,
 * so the counts that remain are the unlisted ones. UnlistedIncidentsHtml then writes one sentence
 * per kind with its range of hourly rates, and a table by clock hour.
 */
#include "htmlreport/UnlistedIncidents.h"

#include <algorithm>
#include <cmath>

#include "output/IncidentWords.h"
#include "text/Numbers.h"

namespace vq::htmlreport {
namespace {

constexpr trace::LocalSeconds SecondsPerHour = 3600;

int HourOfDay(trace::LocalSeconds t) {
  // Taking the remainder twice keeps times before zero within 0..SecondsPerDay-1.
  const trace::LocalSeconds ofDay =
      ((t % trace::SecondsPerDay) + trace::SecondsPerDay) % trace::SecondsPerDay;
  return static_cast<int>(ofDay / SecondsPerHour);
}

// 32537524 as "32,537,524": counts this large are read at a glance only so.
std::string Grouped(std::uint64_t n) {
  std::string digits = std::to_string(n);
  // Inserting from the right keeps the earlier positions valid: 32537524 gets a comma at 5, then
  // at 2.
  for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
  return digits;
}

// A rate rounded to two significant figures, grouped: "2,100", "35", "0.4".
std::string RateText(double rate) {
  if (rate < 10) return text::FixedText(rate, 1);
  // The unit is a tenth of the leading power of ten: 2137 gives unit 100, so 21 × 100 = 2,100;
  // 34.6 gives unit 1, so 35.
  const double unit = std::pow(10.0, std::floor(std::log10(rate)) - 1);
  return Grouped(static_cast<std::uint64_t>(std::llround(rate / unit) * unit));
}

constexpr std::array Kinds = {trace::IncidentKind::LocalOutage, trace::IncidentKind::LocationOutage,
                              trace::IncidentKind::LatencySpike};

}  // namespace

void UnlistedIncidents::Add(const trace::Incident& incident, trace::TimeRange range,
                            std::int64_t by) {
  // An incident is filed under the hour it starts in, even when it starts before the range.
  if (!range.Overlaps(incident.start, incident.end)) return;
  // Count and TakeBackListed share this rule, so a listed incident is subtracted from the same
  // cell it was counted in.
  counts_[static_cast<std::size_t>(incident.kind)]
         [static_cast<std::size_t>(HourOfDay(incident.start))] += by;
}

void UnlistedIncidents::Count(const trace::Incident& incident, trace::TimeRange range) {
  Add(incident, range, 1);
}

void UnlistedIncidents::TakeBackListed(const std::vector<trace::Incident>& listed,
                                       trace::TimeRange range) {
  for (const trace::Incident& incident : listed) Add(incident, range, -1);
}

std::uint64_t UnlistedIncidents::Of(trace::IncidentKind kind) const {
  std::int64_t n = 0;
  for (const std::int64_t c : counts_[static_cast<std::size_t>(kind)]) n += c;
  return static_cast<std::uint64_t>(n);
}

std::uint64_t UnlistedIncidents::Total() const {
  std::uint64_t n = 0;
  for (const trace::IncidentKind kind : Kinds) n += Of(kind);
  return n;
}

std::string UnlistedIncidentsHtml(const UnlistedIncidents& unlisted,
                                  const std::vector<trace::HourSummary>& hours) {
  if (unlisted.Total() == 0) return {};
  std::string html;
  for (const trace::IncidentKind kind : Kinds) {
    const std::uint64_t n = unlisted.Of(kind);
    if (n == 0) continue;
    // -1 marks that no hour has been seen; it stays -1 when every hour has zero seconds, and the
    // rate is then left out.
    double lowest = -1;
    double highest = 0;
    for (const trace::HourSummary& h : hours) {
      if (h.seconds == 0) continue;
      // This is a rate per hour of measured time: 3 incidents in an hour with 1800 seconds
      // measured gives 6 an hour.
      const double rate = static_cast<double>(unlisted.At(kind, h.hour)) *
                          static_cast<double>(SecondsPerHour) / static_cast<double>(h.seconds);
      lowest = lowest < 0 ? rate : std::min(lowest, rate);
      highest = std::max(highest, rate);
    }
    html +=
        "<p>And " + Grouped(n) + " more " + output::IncidentKindText(kind) + (n == 1 ? "" : "s");
    if (lowest >= 0) {
      const std::string low = RateText(lowest);
      const std::string high = RateText(highest);
      // When both ends read the same, one figure is given.
      html += ", " + (low == high ? low : low + " to " + high) + " an hour";
    }
    html += ".</p>\n";
  }
  html +=
      "<table class=\"heat\"><caption>Incidents not listed, by clock hour</caption><thead>"
      "<tr><th>Kind</th>";
  // The columns follow the order and hour numbers of the hours list.
  for (const trace::HourSummary& h : hours) {
    html += "<th class=\"n\">" + std::to_string(h.hour) + "</th>";
  }
  html += "</tr></thead><tbody>\n";
  for (const trace::IncidentKind kind : Kinds) {
    // Kinds with no unlisted incidents get no row.
    if (unlisted.Of(kind) == 0) continue;
    html += "<tr><td>" + std::string(output::IncidentKindTitle(kind)) + "</td>";
    for (const trace::HourSummary& h : hours) {
      html += "<td class=\"n\">" + std::to_string(unlisted.At(kind, h.hour)) + "</td>";
    }
    html += "</tr>\n";
  }
  html += "</tbody></table>\n";
  return html;
}

}  // namespace vq::htmlreport
