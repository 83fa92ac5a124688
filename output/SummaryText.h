#pragma once

#include <ostream>
#include <string>

#include "trace/analysis/IncidentFigures.h"
#include "trace/analysis/Summary.h"
#include "trace/paths/SummaryPaths.h"

namespace vq::output {

struct TextOptions {
  bool allIncidents = false;
  // Where the log's columns are at hand: each incident's loss, MOS and what it meant for
  // calls, and the local outages' worst.
  trace::IncidentMeter* meter = nullptr;
  const trace::LocalOutageFigures* localOutages = nullptr;
};

// The summary table, best location first, what it means in words, and the incident list, as
// aligned text; written as it is made. With the path log's findings, where each incident
// happened and the route changes among them.
void WriteSummaryText(std::ostream& out, const trace::TraceSummary& summary,
                      const std::string& fileName, TextOptions options = {},
                      const trace::SummaryPaths* paths = nullptr);

std::string SummaryAsText(const trace::TraceSummary& summary, const std::string& fileName,
                          TextOptions options = {}, const trace::SummaryPaths* paths = nullptr);

// "Location Nordic-1: estimated call quality 4.39, median 18 ms, own loss 0.01 %"; where others
// sound the same, "All seven give the same call quality (MOS 4.38–4.39); Location Nordic-1
// has the lowest latency (18 ms)"; or why there is no best location.
std::string BestLocationInWords(const trace::TraceSummary& summary);
// "3 local outages, 95 s in all, the longest 40 s", or "no local outages"; with their figures,
// "...; the worst lost 30 % of probes, MOS down to 2.10".
std::string OwnLineInWords(const trace::TraceSummary& summary,
                           const trace::LocalOutageFigures* figures = nullptr);

// The locations an incident hit, as the lists name them: "all locations" for all seven, "6 of
// 7 locations" for a local outage, and for one without a path log to place it, what it most
// likely was.
std::string AffectedLocations(const trace::TraceSummary& summary, const trace::Incident& incident,
                              bool placed);

}  // namespace vq::output
