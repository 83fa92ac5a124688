/*
 * Turns what the path log found into the summary's output: the JSON objects and text-list cells
 * for an incident's path verdict and for route changes, plus the path log's own line.
 * PathsOfSummary builds the SummaryPaths those writers read from. It keeps the route changes whose
 * end falls in the range and orders them by start. It then lets AddLatencyAround add the latency
 * before and after each change, using the series labels it has just copied. Each JSON writer goes
 * through Dump, so every object comes out as one line.
 */
#include "trace/PathText.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "trace/SafeText.h"

namespace vq::trace {
namespace {

using Json = nlohmann::ordered_json;

// An indent of -1 puts the whole object on one line. With the replace handler, a byte that is not
// valid UTF-8 comes out as U+FFFD instead of making dump throw.
std::string Dump(const Json& json) {
  // Labels from the analytics log are not checked for UTF-8; JSON must be.
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

Json HopsJson(const std::vector<RouteHop>& route) {
  Json hops = Json::array();
  for (const RouteHop& hop : route)
    hops.push_back({{"ttl", hop.ttl}, {"addresses", hop.addresses}});
  return hops;
}

// Where the change's location names one of the series, the summary's label for that series is
// used; any other location is written as the log gave it.
std::string LabelFor(const RouteChange& change, const SeriesLabels& labels) {
  const std::optional<int> series = SeriesOfLabel(labels, change.location);
  return series ? labels[*series] : change.location;
}

// Keeps one decimal: 12.34 becomes 123.4, rounds to 123 and comes back as 12.3.
double Rounded(double value) {
  return std::round(value * 10) / 10;
}

// Joins with '|' and puts none before the first: {"a", "b"} gives "a|b".
std::string Addresses(const std::vector<std::string>& addresses) {
  std::string text;
  for (const std::string& address : addresses) text += (text.empty() ? "" : "|") + address;
  return text;
}

// The first TTL answered on both routes by different routers.
std::string FirstDifference(const RouteChange& change) {
  // Each hop before the change is tried against each hop after it with the same TTL, in the order
  // of the route before. Silent hops are skipped, and the comparison is whatever SameRoute makes
  // of two one-hop routes. TTL 3 with {x} before and {y} after gives " from hop 3: x -> y". The
  // leading space lets the result follow "new route" directly; with no such hop it is empty.
  for (const RouteHop& old : change.before) {
    for (const RouteHop& now : change.after) {
      if (now.ttl != old.ttl || old.addresses.empty() || now.addresses.empty()) continue;
      if (!SameRoute({old}, {now})) {
        return " from hop " + std::to_string(old.ttl) + ": " + Addresses(old.addresses) + " -> " +
               Addresses(now.addresses);
      }
    }
  }
  return {};
}

// Only where the routes part: a whole route is too long for a cell.
std::string RouteChangeWhere(const RouteChange& change) {
  std::string text = "new route" + FirstDifference(change);
  // The two medians are written only when the change reports a latency change.
  if (change.LatencyChangeMs()) {
    text += ", median " + std::to_string(*change.medianBeforeMs) + " -> " +
            std::to_string(*change.medianAfterMs) + " ms";
  }
  return text;
}

}  // namespace

SeriesLabels LabelsOf(const TraceSummary& summary) {
  SeriesLabels labels;
  for (int k = 0; k < SeriesCount; ++k) labels[k] = summary.locations[k].label;
  return labels;
}

SummaryPaths PathsOfSummary(const TraceSummary& summary, const PathHistory& history,
                            const TraceColumns& columns, const std::vector<TimedBlock>& timeline,
                            TimeRange range) {
  SummaryPaths paths;
  // Only the address is kept, so the history must stay alive as long as the result.
  paths.history = &history;
  paths.labels = LabelsOf(summary);
  const SeriesLabels& labels = paths.labels;
  for (RouteChange& change : FindRouteChanges(history)) {
    // Range is half-open, so a change ending exactly at range.to is left out.
    if (range.Contains(change.end)) paths.routeChanges.push_back(std::move(change));
  }
  // The list they join is ordered by start.
  std::stable_sort(paths.routeChanges.begin(), paths.routeChanges.end(),
                   [](const RouteChange& x, const RouteChange& y) { return x.start < y.start; });
  // Runs after the sort and after the labels are filled, because it is given both.
  AddLatencyAround(paths.routeChanges, columns, timeline, labels);
  return paths;
}

// Exactly one trace reads "1 trace"; 0 or more than one takes "traces".
std::string PathLogLine(const SummaryPaths& paths) {
  return "Path log: " + paths.file + ", " + std::to_string(paths.traces) +
         (paths.traces == 1 ? " trace, " : " traces, ") + std::to_string(paths.skippedLines) +
         " lines skipped\n";
}

std::string WhereText(const IncidentPath& path) {
  // Without traces, the words are "unknown (no trace)" whatever the verdict says.
  if (path.traces.empty()) return "unknown (no trace)";
  return PathVerdictText(path.verdict);
}

std::string IncidentPathJson(const IncidentPath* path) {
  if (path == nullptr) return "null";
  const PathVerdict& v = path->verdict;
  Json json;
  json["verdict"] = PathVerdictName(v.kind);
  // A hop of 0 or less means no hop was named; then hop and loss_pct are both null.
  json["hop"] = v.hop > 0 ? Json(v.hop) : Json(nullptr);
  json["address"] = v.address ? Json(*v.address) : Json(nullptr);
  json["hops_total"] = v.hopsTotal ? Json(*v.hopsTotal) : Json(nullptr);
  json["loss_pct"] = v.hop > 0 ? Json(Rounded(v.lossPct)) : Json(nullptr);
  json["traces"] = path->traces.size();
  json["access_network"] = v.accessNetwork;
  json["partly_answering"] = v.partlyAnswering;
  return Dump(json);
}

std::string RouteChangeJson(const RouteChange& change, const SeriesLabels& labels) {
  Json json;
  json["kind"] = "route_change";
  json["start"] = FormatIso(change.start);
  json["end"] = FormatIso(change.end);
  // Whole seconds, since both ends are on the local clock.
  json["duration_s"] = change.end - change.start;
  // A label from the log reads as the summary's own JSON has it, not as replacement marks.
  json["locations"] = Json::array({Utf8FromLogText(LabelFor(change, labels))});
  // A route change has no peak or path verdict of its own, so these keys are written as null.
  json["peak_ms"] = nullptr;
  json["path"] = nullptr;
  json["before"] = HopsJson(change.before);
  json["after"] = HopsJson(change.after);
  // Serves any optional-like member: its value, or null when empty.
  const auto optional = [](const auto& value) { return value ? Json(*value) : Json(nullptr); };
  json["median_before_ms"] = optional(change.medianBeforeMs);
  json["median_after_ms"] = optional(change.medianAfterMs);
  json["latency_change_ms"] = optional(change.LatencyChangeMs());
  return Dump(json);
}

std::vector<std::string> RouteChangeRow(const RouteChange& change, const SeriesLabels& labels) {
  // Seven cells, with the peak cell left empty.
  return {
      FormatIso(change.start), FormatIso(change.end),    std::to_string(change.end - change.start),
      "route change",          LabelFor(change, labels), "",
      RouteChangeWhere(change)};
}

std::string RouteText(const std::vector<RouteHop>& route) {
  std::string text;
  for (const RouteHop& hop : route) {
    // Hops that did not answer are left out; a route with none that answered reads "(silent)". For
    // example, TTL 1 {a}, TTL 2 {} and TTL 3 {b, c} give "1 a, 3 b|c".
    if (hop.addresses.empty()) continue;
    if (!text.empty()) text += ", ";
    text += std::to_string(hop.ttl) + " ";
    for (std::size_t i = 0; i < hop.addresses.size(); ++i) {
      if (i > 0) text += '|';
      text += hop.addresses[i];
    }
  }
  return text.empty() ? "(silent)" : text;
}

}  // namespace vq::trace
