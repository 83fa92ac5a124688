#pragma once

#include <string>

#include "htmlreport/HtmlReport.h"
#include "trace/analysis/IncidentFigures.h"

namespace vq::htmlreport {

// Incidents the answer names, the worst first.
inline constexpr std::size_t AnsweredIncidents = 3;

// The answer in words, as HTML: the location to use, the user's own line and how bad its
// local outages were, the worst incidents one line each (when, how bad, where) and the worst
// clock hours.
std::string AnswerHtml(const ReportInput& input, trace::IncidentMeter& meter);

// How bad the incident was for a call, as HTML: "30 % of probes lost: calls break up (MOS 2.10)".
std::string HowBadHtml(const ReportInput& input, const trace::Incident& incident,
                       trace::IncidentMeter& meter);

// Where it happened and what to do, as HTML; empty where nothing can tell (no path log, and
// not all locations at once).
std::string WhereHtml(const ReportInput& input, const trace::Incident& incident);

// The locations an incident hit, as HTML.
std::string AffectedHtml(const ReportInput& input, const trace::Incident& incident);

// The clock hour in which even the best location was worst for calls; none with fewer than
// two hours or none answered.
const trace::HourSummary* WorstCallHour(const std::vector<trace::HourSummary>& hours);

}  // namespace vq::htmlreport
