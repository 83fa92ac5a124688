/*
 * Writes path findings as JSON through the writer's chained calls. An incident's path verdict
 * becomes an object, or null when there is no path log. A route change becomes an entry of the
 * incident list, with the same keys as an incident's: a null peak and path, plus its hops before
 * and after and its medians. Each function closes every object and array it opens, so the writer's
 * nesting is left as it was found.
 */
#include "output/PathJson.h"

#include <cmath>

#include "output/PlaceWords.h"
#include "output/VerdictWords.h"
#include "trace/paths/SummaryPaths.h"

namespace vq::output {
namespace {

// Each hop becomes {"ttl":n,"addresses":[...]}. A silent hop gets an empty addresses array.
void WriteHops(text::JsonWriter& json, const std::vector<trace::RouteHop>& route) {
  json.BeginArray();
  for (const trace::RouteHop& hop : route) {
    json.BeginObject().Key("ttl").Number(hop.ttl).Key("addresses").BeginArray();
    for (const std::string& address : hop.addresses) json.String(address);
    json.EndArray().EndObject();
  }
  json.EndArray();
}

}  // namespace

void WriteIncidentPath(text::JsonWriter& json, const trace::IncidentPath* path,
                       std::optional<trace::PathPlace> place) {
  if (path == nullptr) {
    json.Null();
    return;
  }
  const trace::PathVerdict& v = path->verdict;
  json.BeginObject();
  json.Key("verdict").String(PathVerdictName(v.kind));
  if (place) json.Key("where").String(PathPlaceName(*place));
  json.Key("hop");
  // Hop 0 means no hop was located. Then hop and loss_pct are both null rather than 0.
  v.hop > 0 ? json.Number(v.hop) : json.Null();
  json.Key("address").StringOrNull(v.address);
  json.Key("hops_total").NumberOrNull(v.hopsTotal);
  // To the tenth; one decimal is then the shortest text that reads back as that figure.
  json.Key("loss_pct");
  // Rounds half away from zero: 12.345 becomes 123.45, which rounds to 123, which is 12.3.
  v.hop > 0 ? json.Fixed(std::round(v.lossPct * 10) / 10, 1) : json.Null();
  json.Key("traces").Number(path->traces.size());
  json.Key("access_network").Bool(v.accessNetwork);
  json.Key("partly_answering").BeginArray();
  // Empty when every hop answered fully, which is written as [].
  for (const int hop : v.partlyAnswering) json.Number(hop);
  json.EndArray();
  // Only where the traces say so: summaries without them stay as they were.
  if (v.refusal) json.Key("refused").String(trace::HopAnswerName(*v.refusal));
  // Written only when true. A reader should take a missing key as false.
  if (v.serviceDown) json.Key("service_down").Bool(true);
  json.EndObject();
}

void WriteRouteChange(text::JsonWriter& json, const trace::RouteChange& change,
                      const trace::SeriesLabels& labels) {
  json.BeginObject();
  json.Key("kind").String("route_change");
  json.Key("start").String(trace::FormatIso(change.start));
  json.Key("end").String(trace::FormatIso(change.end));
  // Plain subtraction of the local seconds, so a change spanning 90 seconds gives 90.
  json.Key("duration_s").Number(change.end - change.start);
  // A label from the log reads as it does in the summary's own entries.
  json.Key("locations").BeginArray().String(trace::LabelOfChange(change, labels)).EndArray();
  // Nulls keep the entry in the same shape as the incidents around it.
  json.Key("peak_ms").Null();
  json.Key("path").Null();
  json.Key("before");
  WriteHops(json, change.before);
  json.Key("after");
  WriteHops(json, change.after);
  json.Key("median_before_ms").NumberOrNull(change.medianBeforeMs);
  json.Key("median_after_ms").NumberOrNull(change.medianAfterMs);
  json.Key("latency_change_ms").NumberOrNull(change.LatencyChangeMs());
  json.EndObject();
}

}  // namespace vq::output
