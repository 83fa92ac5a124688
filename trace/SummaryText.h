#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "trace/PathText.h"
#include "trace/Summary.h"

namespace vq::trace {

struct TextOptions {
  bool allIncidents = false;
};

// The summary table, best location first, what it means in words, and the incident list, as
// aligned text; written as it is made. With the path log's findings, where each incident
// happened and the route changes among them.
void WriteSummaryText(std::ostream& out, const TraceSummary& summary, const std::string& fileName,
                      TextOptions options = {}, const SummaryPaths* paths = nullptr);

// The same, and the hours of the day, as one JSON object; times are ISO 8601 local times.
void WriteSummaryJson(std::ostream& out, const TraceSummary& summary,
                      const std::vector<HourSummary>& hours, const std::string& fileName,
                      const SummaryPaths* paths = nullptr);

enum class HourFigure { Mos, LossPct };

// One row per clock hour with rows: each location's figure and the local outage seconds.
void WriteHourTable(std::ostream& out, const TraceSummary& summary,
                    const std::vector<HourSummary>& hours, const std::string& fileName,
                    HourFigure figure);

std::string SummaryAsText(const TraceSummary& summary, const std::string& fileName,
                          TextOptions options = {}, const SummaryPaths* paths = nullptr);
std::string SummaryAsJson(const TraceSummary& summary, const std::vector<HourSummary>& hours,
                          const std::string& fileName, const SummaryPaths* paths = nullptr);

// "Location Nordic-1: estimated call quality 4.39 (R 92.4), median 18 ms, own loss 0.01 %",
// or why there is no best location.
std::string BestLocationInWords(const TraceSummary& summary);
// "3 local outages, 95 s in all, the longest 40 s", or "no local outages".
std::string OwnLineInWords(const TraceSummary& summary);

// The incidents the text lists when not asked for all: the worst by Incident::Weight (the
// earlier first among equals), in time order.
std::vector<std::size_t> WorstIncidents(const std::vector<Incident>& incidents, std::size_t count);

// "local_outage", "location_outage", "latency_spike".
const char* IncidentKindName(IncidentKind kind);

}  // namespace vq::trace
