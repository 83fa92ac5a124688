#pragma once

#include <ostream>
#include <string>

#include "trace/analysis/Summary.h"
#include "trace/paths/SummaryPaths.h"

namespace vq::output {

struct TextOptions {
  bool allIncidents = false;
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
// "3 local outages, 95 s in all, the longest 40 s", or "no local outages".
std::string OwnLineInWords(const trace::TraceSummary& summary);

}  // namespace vq::output
