// The path figures in the summary's JSON: the same bytes as nlohmann's writer makes of them,
// doubles in its shortest form included.

#include "output/PathJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "output/VerdictWords.h"
#include "text/Utf8.h"
#include "trace/log/TraceColumns.h"
#include "trace/paths/PathLog.h"
#include "trace/paths/SummaryPaths.h"

namespace vq::output {
namespace {

using Json = nlohmann::ordered_json;

// Compact output without ASCII escaping of non-ASCII text; invalid UTF-8 is replaced instead of
// throwing. This is the exact form the written JSON is compared against.
std::string Dump(const Json& json) {
  return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The figures built as nlohmann objects and dumped.
std::string NlohmannIncidentPath(const trace::IncidentPath& path) {
  // Reference encoding of a verdict. A hop of 0 makes both hop and loss_pct null, and an absent
  // address or total is null. Loss is rounded to one decimal before nlohmann prints its shortest
  // form.
  const trace::PathVerdict& v = path.verdict;
  Json json;
  json["verdict"] = PathVerdictName(v.kind);
  json["hop"] = v.hop > 0 ? Json(v.hop) : Json(nullptr);
  json["address"] = v.address ? Json(*v.address) : Json(nullptr);
  json["hops_total"] = v.hopsTotal ? Json(*v.hopsTotal) : Json(nullptr);
  json["loss_pct"] = v.hop > 0 ? Json(std::round(v.lossPct * 10) / 10) : Json(nullptr);
  json["traces"] = path.traces.size();
  json["access_network"] = v.accessNetwork;
  json["partly_answering"] = v.partlyAnswering;
  return Dump(json);
}

Json NlohmannHops(const std::vector<trace::RouteHop>& route) {
  Json hops = Json::array();
  for (const trace::RouteHop& hop : route) {
    hops.push_back({{"ttl", hop.ttl}, {"addresses", hop.addresses}});
  }
  return hops;
}

std::string NlohmannRouteChange(const trace::RouteChange& change,
                                const trace::SeriesLabels& labels) {
  Json json;
  json["kind"] = "route_change";
  json["start"] = trace::FormatIso(change.start);
  json["end"] = trace::FormatIso(change.end);
  // The duration is the plain difference of end and start, in the same units as those fields.
  json["duration_s"] = change.end - change.start;
  // The label is converted from log text to UTF-8, so nlohmann is handed valid UTF-8.
  json["locations"] = Json::array({text::Utf8FromLogText(trace::LabelOfChange(change, labels))});
  json["peak_ms"] = nullptr;
  json["path"] = nullptr;
  json["before"] = NlohmannHops(change.before);
  json["after"] = NlohmannHops(change.after);
  // Empty optionals become null, present ones become their value.
  const auto optional = [](const auto& value) { return value ? Json(*value) : Json(nullptr); };
  json["median_before_ms"] = optional(change.medianBeforeMs);
  json["median_after_ms"] = optional(change.medianAfterMs);
  json["latency_change_ms"] = optional(change.LatencyChangeMs());
  return Dump(json);
}

std::string Written(const trace::IncidentPath& path) {
  std::string out;
  text::JsonWriter json(out);
  WriteIncidentPath(json, &path);
  return out;
}

TEST(PathJsonTest, AnIncidentsPathIsWrittenAsNlohmannWritesIt) {
  // Five verdicts: an unknown one with nothing set, a server hop losing a third of probes, a hop
  // seen in four traces, a local hop with a tiny loss, and a clean verdict whose address holds
  // quotes and a backslash to escape.
  std::vector<trace::IncidentPath> paths(5);
  paths[0].verdict = {
      trace::PathVerdictKind::Unknown, 0, {}, {}, 0, false, {}, std::nullopt, false};
  paths[1].verdict = {trace::PathVerdictKind::Server,
                      9,
                      "203.0.113.56",
                      9,
                      100.0 / 3,
                      false,
                      {5},
                      std::nullopt,
                      false};
  paths[1].traces = {4};
  paths[2].verdict = {trace::PathVerdictKind::OnTheWay,
                      6,
                      "198.51.100.60",
                      {},
                      100,
                      true,
                      {2, 3},
                      std::nullopt,
                      false};
  paths[2].traces = {1, 2, 3, 7};
  paths[3].verdict = {
      trace::PathVerdictKind::LocalNetwork, 1, {}, 12, 0.04, true, {}, std::nullopt, false};
  paths[4].verdict = {trace::PathVerdictKind::Clean,
                      0,
                      "a \"quoted\" \\ name",
                      {},
                      7,
                      false,
                      {},
                      std::nullopt,
                      false};
  for (const trace::IncidentPath& path : paths)
    EXPECT_EQ(Written(path), NlohmannIncidentPath(path));

  std::string out;
  text::JsonWriter json(out);
  // A missing path is written as the JSON literal null.
  WriteIncidentPath(json, nullptr);
  EXPECT_EQ(out, "null");
}

// Rounded to the tenth, a loss reads the same in one decimal as in nlohmann's shortest form:
// every tenth a loss can be, and losses of any number of probes.
TEST(PathJsonTest, LossesMatchNlohmannsShortestForm) {
  trace::IncidentPath path;
  path.verdict = {
      trace::PathVerdictKind::OnTheWay, 3, "198.51.100.9", 9, 0, false, {}, std::nullopt, false};
  // Covers every tenth from 0.0 to 100.0.
  for (int tenths = 0; tenths <= 1000; ++tenths) {
    path.verdict.lossPct = tenths / 10.0;
    ASSERT_EQ(Written(path), NlohmannIncidentPath(path)) << tenths;
  }
  // Covers every share lost/probes up to 300 probes. For example, 1 of 3 is 33.333… and must print
  // as 33.3 in both writers.
  for (int probes = 1; probes <= 300; ++probes) {
    for (int lost = 0; lost <= probes; ++lost) {
      path.verdict.lossPct = 100.0 * lost / probes;
      ASSERT_EQ(Written(path), NlohmannIncidentPath(path)) << lost << " of " << probes;
    }
  }
  // A fixed seed makes a failing value repeat on every run.
  std::mt19937_64 random(3);
  std::uniform_real_distribution<double> loss(0, 100);
  for (int i = 0; i < 20000; ++i) {
    path.verdict.lossPct = loss(random);
    ASSERT_EQ(Written(path), NlohmannIncidentPath(path)) << path.verdict.lossPct;
  }
}

TEST(PathJsonTest, ARouteChangeIsWrittenAsNlohmannWritesIt) {
  trace::SeriesLabels labels = trace::BuiltInSeriesLabels();
  // The label is a single-byte encoded byte and not valid UTF-8, so the writer has to convert it
  // the same way the reference does.
  labels[2] = "Location CEU-5 \xC4rhus";  // Windows-1252 in the analytics log
  trace::RouteChange change;
  change.location = "Location CEU-5 \xC4rhus";
  change.start = 1'797'000'000;
  change.end = change.start + 300;
  // Hop 2 has no addresses and hop 3 has two, covering empty and multi-element arrays. The route
  // after the change has no hop 2 at all.
  change.before = {{1, {"192.168.1.1"}}, {2, {}}, {3, {"203.0.113.9", "203.0.113.10"}}};
  change.after = {{1, {"192.168.1.1"}}, {3, {"198.51.100.7"}}};
  trace::RouteChange other = change;
  other.location = "Elsewhere \"7\"";
  other.medianBeforeMs = 31;
  other.medianAfterMs = 24;
  trace::RouteChange none;
  none.location = "Location Nordic-1";
  // change has no medians, other has both, and none has no routes at all.
  for (const trace::RouteChange& c : {change, other, none}) {
    std::string out;
    text::JsonWriter json(out);
    WriteRouteChange(json, c, labels);
    EXPECT_EQ(out, NlohmannRouteChange(c, labels));
  }
}

// One escaping in the whole document: a control character in an analytics log's label reads
// the same in a route change as in the summary's own entries.
TEST(PathJsonTest, ALabelWithAControlCharacterIsEscapedAsEverywhereElse) {
  trace::SeriesLabels labels = trace::BuiltInSeriesLabels();
  labels[0] = "Tab\there";
  trace::RouteChange change;
  change.location = "Tab\there";
  std::string out;
  text::JsonWriter json(out);
  WriteRouteChange(json, change, labels);
  EXPECT_NE(out.find(R"("locations":["Tab\u0009here"])"), std::string::npos) << out;
  EXPECT_EQ(nlohmann::json::parse(out)["locations"][0], "Tab\there");
}

}  // namespace
}  // namespace vq::output
