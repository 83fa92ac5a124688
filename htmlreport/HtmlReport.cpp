/*
 * Turns a trace summary into one self-contained HTML page. The two ReportOfLog entry points
 * summarise either columns and incidents already in memory, or a file whose incidents arrive
 * through a callback. Both trim the listed incidents to ListedIncidents while counting them in
 * UnlistedIncidents, then go through ReportOfSummary, which adds path data when a history is
 * given, to HtmlReport. HtmlReport writes the head with an inline style sheet, then the header,
 * the answer, the latency lanes drawn once per medium, the location table, the clock-hour maps and
 * the incidents. One IncidentMeter is shared between the answer and the incident sections.
 * WriteReportFile stores the finished text.
 */
#include "htmlreport/HtmlReport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "htmlreport/HeatMapHtml.h"
#include "htmlreport/IncidentChart.h"
#include "htmlreport/LanesSvg.h"
#include "htmlreport/ReportAnswer.h"
#include "output/IncidentWords.h"
#include "output/SummaryText.h"
#include "output/VerdictWords.h"
#include "text/Durations.h"
#include "text/Markup.h"
#include "text/Numbers.h"
#include "trace/analysis/WorstIncidents.h"
#include "trace/draw/Decimation.h"
#include "trace/draw/Lanes.h"
#include "trace/draw/Palette.h"

namespace vq::htmlreport {
namespace {

using trace::Incident;
using trace::IncidentKind;
using trace::LocationSummary;

std::string Text(const std::string& fromLog) {
  return text::MarkupFromLogText(fromLog);
}

// The report leaves a zero second part out: "1 h", not "1 h 0 min".
std::string DurationText(std::int64_t seconds) {
  return text::DurationText(seconds, text::DurationStyle::DropZeroPart);
}

std::string Time(trace::LocalSeconds t) {
  std::string iso = trace::FormatIso(t);
  // Replaces the character at index 10, which is the 'T' between date and time in ISO 8601 form,
  // with a space so the time reads naturally. The formatted string must be at least eleven
  // characters long.
  iso[10] = ' ';
  return iso;
}

// The datetime attribute keeps the machine-readable ISO form, while the visible text uses the
// spaced form from Time.
std::string TimeElement(trace::LocalSeconds t) {
  return "<time datetime=\"" + trace::FormatIso(t) + "\">" + Time(t) + "</time>";
}

// Three media, one page: a desk's screen, a phone's (no sideways scrolling at 360 px, labels
// of 10 px and more) and paper (8 pt and more, tables whole, the answer and the lanes on the
// first page). A chart is drawn once per layout it needs, and each medium shows its own.
constexpr const char* Style =
    "body{font:15px/1.45 system-ui,sans-serif;color:#1b1b1b;margin:24px auto;max-width:1240px;"
    "padding:0 16px}h1{font-size:26px;margin:0 0 4px}h2{font-size:19px;margin:28px 0 8px;"
    "border-bottom:1px solid #ddd}h3{font-size:15px;margin:18px 0 4px}"
    ".meta{color:#555;margin:0}.answer{font-size:16px;background:#f3f7fb;padding:10px 14px;"
    "border-left:4px solid #1d4f86}.answer p{margin:6px 0}.answer p.worst{margin-bottom:0}"
    ".answer ul{margin:0;padding-left:20px}svg.lanes{max-width:100%;height:auto;display:block}"
    "code{overflow-wrap:anywhere}.scroll{overflow-x:auto;max-width:100%}"
    "table{border-collapse:collapse;font-size:13px;margin-bottom:12px}caption{text-align:left;"
    "font-weight:600;padding:4px 0}.heat td,.heat th{padding:2px 4px}th,td{padding:3px "
    "8px;border-bottom:1px "
    "solid "
    "#e4e4e4;text-align:left}td.n,th.n{text-align:right;font-variant-numeric:tabular-nums}time{"
    "white-space:nowrap}"
    ".legend span{display:inline-block;margin-right:16px;font-size:13px}.legend i{font-style:"
    "normal;margin-right:4px}"
    "figure{margin:12px 0 20px;break-inside:avoid}figcaption{font-size:13px;color:#333}"
    ".heatkey{font-size:12px;margin:0 0 12px}.heatkey span{display:inline-block;padding:1px 4px}"
    "figure.incident{display:inline-block;vertical-align:top;width:400px;max-width:100%;"
    "margin:12px 20px 20px 0}"
    ".phone,.paper{display:none}"
    "@media screen and (max-width:600px){body{margin:12px auto;padding:0 8px;font-size:14px}"
    "h1{font-size:21px}.desk{display:none}.phone{display:block}figure.incident{margin:8px 0 16px}"
    "svg.lanes text{font-size:12px}th,td{padding:3px 5px}}"
    "@media print{body{margin:0;padding:0;max-width:none;font-size:11pt}h2{break-after:avoid}"
    "th,td{padding:3px 5px}"
    "figure.incident{width:340px;margin:6px 6px 10px 0}figure.incident svg.lanes "
    "text{font-size:13px}"
    ".desk,.phone{display:none}.paper{display:block}table{break-inside:avoid;font-size:9pt}"
    ".heat{font-size:7pt;table-layout:fixed;width:100%;print-color-adjust:exact;"
    "-webkit-print-color-adjust:exact}.heat td:first-child{font-size:8pt}"
    ".heat th:first-child{width:74px;overflow-wrap:anywhere}.heat td,.heat th{padding:1px 2px}"
    "tr{break-inside:avoid}"
    "svg.lanes text.scale,svg.lanes text.ticklabel{font-size:12px}.scroll{overflow:visible}}"
    "@page{margin:12mm}";

// The lanes as a phone shows them: narrow, so that 12 px text in the drawing's units stays
// above 10 px at 360 px.
trace::LanesLayout PhoneLayout() {
  trace::LanesLayout layout;
  // Text of 12 units in a 400-unit-wide drawing, scaled down to a 360 px screen, comes out at 12 ×
  // 360 / 400 = 10.8 px.
  layout.width = 400;
  layout.height = 480;
  layout.labelWidth = 120;
  layout.laneGap = 4;
  layout.pixelsPerTick = 100;
  return layout;
}

// The lanes on A4 between 12 mm margins: about 700 px, drawn at that size so that their text
// prints at 9 pt.
trace::LanesLayout PaperLayout() {
  trace::LanesLayout layout;
  layout.width = 700;
  layout.height = 430;
  layout.labelWidth = 150;
  layout.laneGap = 4;
  layout.pixelsPerTick = 100;
  return layout;
}

// The class ties the drawing to the style sheet's media rules. Desk shows by default, phone only
// on screens up to 600 px wide, and paper only in print; the other two are hidden in each case.
std::string Shown(const char* media, const std::string& svg) {
  return "<div class=\"" + std::string(media) + "\">" + svg + "</div>";
}

std::string Legend() {
  // Each entry pairs a palette colour with the mark drawn in it, so the legend uses the same
  // colours as the lanes it explains.
  const auto entry = [](trace::Rgb colour, const char* mark, const char* text) {
    return "<span><i style=\"color:" + trace::HexColour(colour) + "\">" + mark + "</i>" + text +
           "</span>";
  };
  const char* square = "\xE2\x96\xA0";  // a filled square
  return "<p class=\"legend\">" +
         entry(trace::palette::ReportBand, square, "lowest to highest latency") +
         entry(trace::palette::ReportMedian, "\xE2\x94\x81", "median") +
         entry(trace::palette::LossMark, square, "loss second") +
         entry(trace::palette::ClipMark, square, "above the lane\xE2\x80\x99s scale") +
         entry(trace::palette::ReportOutage, square, "all locations at once (local outage)") +
         entry(trace::palette::ReportGap, square, "not measured") + "</p>";
}

void AppendHeader(std::string& html, const ReportInput& input) {
  const trace::TraceSummary& s = input.summary;
  html += "<h1>Network trace report</h1>\n<p class=\"meta\">Log: <code>" + Text(input.fileName) +
          "</code></p>\n";
  // Without a first time there are no rows in the range. The header then ends with a note, and
  // HtmlReport skips every later section for the same reason.
  if (!s.first) {
    html += "<p class=\"meta\">No data rows in the range.</p>\n";
    return;
  }
  // Covered and gap seconds are cast to LocalSeconds for DurationText. "run" is singular only for
  // exactly one run.
  html += "<p class=\"meta\">" + TimeElement(*s.first) + " to " + TimeElement(*s.last) +
          " \xC2\xB7 " + DurationText(static_cast<trace::LocalSeconds>(s.coveredS)) +
          " measured, " + DurationText(static_cast<trace::LocalSeconds>(s.gapS)) +
          " not measured \xC2\xB7 " + std::to_string(s.runs) + (s.runs == 1 ? " run" : " runs") +
          "</p>\n";
}

void AppendSummaryTable(std::string& html, const trace::TraceSummary& s) {
  html +=
      "<h2>Locations</h2>\n<div class=\"scroll\"><table><thead><tr><th "
      "class=\"n\">Rank</th><th>Location</th>"
      "<th class=\"n\">MOS</th><th class=\"n\">R</th><th class=\"n\">Own loss %</th>"
      "<th class=\"n\">Median ms</th><th class=\"n\">p95 ms</th><th class=\"n\">Max ms</th>"
      "<th class=\"n\">Jitter ms</th><th class=\"n\">Drops/h</th><th class=\"n\">Loss s</th>"
      "<th class=\"n\">Longest outage s</th></tr></thead><tbody>\n";
  for (const int k : s.byRank) {
    const LocationSummary& l = s.locations[k];
    // For a location that never answered, the figures that need replies print as dashes. Own loss,
    // drops per hour, loss seconds and longest outage are printed in every case.
    const bool any = l.Answered();
    const auto cell = [](const std::string& v) { return "<td class=\"n\">" + v + "</td>"; };
    html += "<tr>" + cell(std::to_string(l.rank)) + "<td>" + Text(l.label) + "</td>" +
            cell(any ? text::FixedText(l.mos, 2) : "-") +
            cell(any ? text::FixedText(l.rFactor, 1) : "-") + cell(text::FixedText(l.lossPct, 2)) +
            cell(any ? std::to_string(l.medianMs) : "-") +
            cell(any ? std::to_string(l.p95Ms) : "-") + cell(any ? std::to_string(l.maxMs) : "-") +
            cell(any ? text::FixedText(l.jitterMs, 1) : "-") +
            cell(text::FixedText(l.dropsPerHour, 1)) + cell(std::to_string(l.lossSeconds)) +
            cell(std::to_string(l.longestOutageS)) + "</tr>\n";
  }
  html += "</tbody></table></div>\n";
}

std::string IncidentFigures(const ReportInput& input, const Incident& incident,
                            trace::IncidentMeter& meter) {
  std::string text = std::string(output::IncidentKindTitle(incident.kind)) + ", " +
                     TimeElement(incident.start) + " to " + TimeElement(incident.end) + " (" +
                     DurationText(incident.Duration()) + "): " + AffectedHtml(input, incident);
  // The peak is added only for latency spikes, the same rule the table's Peak column follows.
  if (incident.kind == IncidentKind::LatencySpike) {
    text += ", peak " + std::to_string(incident.peakMs) + " ms";
  }
  return text + "; " + HowBadHtml(input, incident, meter);
}

void AppendIncidents(std::string& html, const ReportInput& input, const trace::SeriesLabels& labels,
                     trace::IncidentMeter& meter) {
  const trace::TraceSummary& s = input.summary;
  html += "<h2>Incidents</h2>\n";
  if (s.incidents.empty()) {
    html += "<p>No incidents in this range.</p>\n";
    return;
  }
  // Where along the path it happened is known only from a path log.
  const trace::SummaryPaths* paths = input.paths;
  const auto where = [&](std::size_t i) { return WhereHtml(input, s.incidents[i]); };
  // The worst first, by the call-seconds they lost, numbered so.
  const std::vector<std::size_t> ranked = trace::WorstIncidents(s.incidents, s.incidents.size());
  html +=
      "<p>The worst first: by call-seconds lost, the seconds times the fall of the estimated "
      "call rating, over the locations hit.</p>\n";
  html +=
      "<div class=\"scroll\"><table><thead><tr><th class=\"n\">#</th><th>Start</th><th>End</th>"
      "<th class=\"n\">Duration s</th><th class=\"n\">Call-s lost</th><th>Kind</th>"
      "<th>Locations</th><th class=\"n\">Peak ms</th><th>How bad</th>";
  html += paths ? "<th>Where</th></tr></thead><tbody>\n" : "</tr></thead><tbody>\n";
  for (std::size_t n = 0; n < ranked.size(); ++n) {
    const std::size_t i = ranked[n];
    const Incident& incident = s.incidents[i];
    html += "<tr><td class=\"n\">" + std::to_string(n + 1) + "</td><td>" +
            TimeElement(incident.start) + "</td><td>" + TimeElement(incident.end) +
            "</td><td class=\"n\">" + std::to_string(incident.Duration()) +
            "</td><td class=\"n\">" + text::FixedText(incident.callSecondsLost, 0) + "</td><td>" +
            output::IncidentKindTitle(incident.kind) + "</td><td>" + AffectedHtml(input, incident) +
            "</td><td class=\"n\">" +
            (incident.kind == IncidentKind::LatencySpike ? std::to_string(incident.peakMs) : "") +
            "</td><td>" + HowBadHtml(input, incident, meter) + "</td>";
    if (paths) html += "<td>" + where(i) + "</td>";
    html += "</tr>\n";
  }
  html += "</tbody></table></div>\n";
  // The section on the incidents left off the list follows the table, and it also gets the hour
  // summaries.
  if (input.unlisted) html += UnlistedIncidentsHtml(*input.unlisted, input.hours);

  // The detailed charts take at most DetailedIncidents from the top. The heading counts what was
  // actually returned, so a shorter list reads, for example, "The 3 worst incidents".
  const std::vector<std::size_t> worst = trace::WorstIncidents(s.incidents, DetailedIncidents);
  html += "<h2>The " + std::to_string(worst.size()) + " worst incidents</h2>\n";
  // One drawing fits all three media: 400 px keeps its text above 10 px on a phone and at
  // 9 pt on paper, and on a desk the charts sit side by side.
  trace::LanesLayout layout = PhoneLayout();
  // The charts are lower and tighter than the phone lanes so several fit a grid; the width stays
  // at 400.
  layout.height = 250;
  layout.laneGap = 3;
  const IncidentChartInput chart{input.columns, input.timeline, input.incidents,
                                 labels,        s.byRank,       input.pyramid};
  for (std::size_t i = 0; i < worst.size(); ++i) {
    const Incident& incident = s.incidents[worst[i]];
    const std::string title =
        std::string(output::IncidentKindTitle(incident.kind)) + " at " + Time(incident.start);
    // The caption first: a reader scanning the grid meets each chart's words above it.
    html += "<figure class=\"incident\"><figcaption>" + std::to_string(i + 1) + ". " +
            IncidentFigures(input, incident, meter) + "</figcaption>" +
            IncidentChartSvg(chart, incident, layout, title);
    // worst[i] indexes s.incidents, so Where is looked up with the same index the table uses.
    if (paths) html += "<p>Where: " + where(worst[i]) + "</p>";
    html += "</figure>\n";
  }
}

}  // namespace

namespace {

// The report of a summary whose list is at most ListedIncidents long.
std::string ReportOfSummary(
    const trace::TraceColumns& columns, const std::vector<trace::TimedBlock>& timeline,
    const std::vector<trace::Incident>& drawn, const trace::TraceSummary& summary,
    const std::vector<trace::HourSummary>& hours, const UnlistedIncidents& unlisted,
    trace::TimeRange range, const std::string& fileName, const trace::RowPyramid* pyramid,
    const trace::PathHistory* paths, const std::vector<output::EventEntry>* events) {
  // The path summary lives in this frame and only its address goes to HtmlReport, which returns
  // before the summary is destroyed. Without a path history the pointer is null and the report has
  // no Where column.
  std::optional<trace::SummaryPaths> where;
  if (paths) where = trace::PathsOfSummary(summary, *paths, columns, timeline, range);
  return HtmlReport({columns, timeline, drawn, summary, hours, range, fileName, pyramid,
                     where ? &*where : nullptr, &unlisted, events});
}

}  // namespace

std::string ReportOfLog(const trace::TraceColumns& columns,
                        const std::vector<trace::TimedBlock>& timeline,
                        const std::vector<trace::Incident>& incidents, trace::TimeRange range,
                        const std::string& fileName, const trace::RowPyramid* pyramid,
                        const trace::PathHistory* paths,
                        const std::vector<output::EventEntry>* events) {
  std::vector<trace::HourSummary> hours;
  trace::TraceSummary summary = trace::Summarize(columns, timeline, incidents, range, &hours);
  UnlistedIncidents unlisted;
  // Only when the list runs long is every incident counted, before the list is cut, so unlisted
  // sees the full set. TakeBackListed then gets the list that was kept. Otherwise unlisted stays
  // default-constructed but is still passed on.
  if (summary.incidents.size() > ListedIncidents) {
    for (const Incident& incident : summary.incidents) unlisted.Count(incident, range);
    std::vector<Incident> worst;
    // Kept in time order, as the summary keeps them; the list orders them.
    std::vector<std::size_t> kept = trace::WorstIncidents(summary.incidents, ListedIncidents);
    std::sort(kept.begin(), kept.end());
    for (const std::size_t i : kept) worst.push_back(summary.incidents[i]);
    summary.incidents = std::move(worst);
    unlisted.TakeBackListed(summary.incidents, range);
  }
  // The lanes still get the caller's full incident list; only the summary's list is trimmed.
  return ReportOfSummary(columns, timeline, incidents, summary, hours, unlisted, range, fileName,
                         pyramid, paths, events);
}

std::string ReportOfLog(const trace::TraceColumns& columns,
                        const std::vector<trace::TimedBlock>& timeline, trace::TimeRange range,
                        const std::string& fileName, const trace::PathHistory* paths,
                        const std::vector<output::EventEntry>* events) {
  // The lanes shade only local outages: those are all that is kept of the file's incidents
  // besides the list.
  std::vector<Incident> localOutages;
  UnlistedIncidents unlisted;
  std::vector<trace::HourSummary> hours;
  // Both limits passed are ListedIncidents. Every incident the callback is handed is counted as
  // unlisted, and only the local outages are kept for shading the lanes.
  const trace::TraceSummary summary = trace::SummarizeFile(
      columns, timeline, range, ListedIncidents, ListedIncidents,
      [&](const Incident& incident) {
        if (incident.kind == IncidentKind::LocalOutage) localOutages.push_back(incident);
        unlisted.Count(incident, range);
      },
      &hours);
  // This runs after SummarizeFile returns, once the listed incidents are known, just as the
  // in-memory path does after trimming.
  unlisted.TakeBackListed(summary.incidents, range);
  return ReportOfSummary(columns, timeline, localOutages, summary, hours, unlisted, range, fileName,
                         nullptr, paths, events);
}

std::optional<std::string> WriteReportFile(const std::string& path, const std::string& html) {
  // Binary mode writes the bytes unchanged, and trunc replaces any earlier file at the path.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return std::strerror(errno);
  file.write(html.data(), static_cast<std::streamsize>(html.size()));
  // Write errors may only show up when the buffer is flushed on close, so the stream state is
  // checked again afterwards. Either failure returns the text for errno, and success returns
  // nullopt.
  file.close();
  if (!file) return std::strerror(errno);
  return std::nullopt;
}

const trace::HourSummary* WorstOutageHour(const std::vector<trace::HourSummary>& hours) {
  const trace::HourSummary* worst = nullptr;
  for (const trace::HourSummary& h : hours) {
    // The strict comparison keeps the earliest of several equal hours. Outage seconds of 0, 30, 30
    // and 12 pick the second hour; if every hour has zero, the result is null.
    if (h.localOutageS > 0 && (worst == nullptr || h.localOutageS > worst->localOutageS))
      worst = &h;
  }
  return worst;
}

std::string HtmlReport(const ReportInput& input) {
  const trace::TraceSummary& s = input.summary;
  std::string html;
  // One mebibyte up front spares repeated reallocation while the page stays under that size.
  html.reserve(1 << 20);
  // The Content-Security-Policy allows nothing but inline style, so the page can load no scripts
  // or outside resources. The style element and the cells' style attributes are what it permits.
  html +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'\">\n<meta name=\"viewport\" "
      "content=\"width=device-width,initial-scale=1\">\n"
      "<title>Network trace report: " +
      Text(input.fileName) + "</title>\n<style>" + Style + "</style>\n</head>\n<body>\n";
  AppendHeader(html, input);
  if (s.first) {
    // One meter serves both the answer and the incident sections.
    trace::IncidentMeter meter(input.columns, input.timeline);
    html += AnswerHtml(input, meter);
    const trace::SeriesLabels labels = trace::LabelsOf(s);
    const trace::TimeRange extent = trace::Extent(input.timeline);
    // The view is the overlap of the timeline's extent and the requested range. An extent of
    // 100..500 with a range of 0..300 gives 100..300.
    const trace::TimeRange view{std::max(extent.from, input.range.from),
                                std::min(extent.to, input.range.to)};
    html += "<h2>Latency by location</h2>\n" + Legend() + "\n";
    const std::string title =
        "Latency of every location, " + Time(view.from) + " to " + Time(view.to);
    // draw renders the same lanes, title and events for one layout. It runs three times (desk,
    // phone and paper), and the style sheet shows exactly one of them per medium.
    const auto draw = [&](const trace::LanesLayout& how) {
      return LanesAsSvg(trace::DrawLanes(input.columns, input.timeline, input.incidents, labels,
                                         s.byRank, view, how, input.pyramid),
                        title, input.events);
    };
    html += Shown("desk", draw(trace::LanesLayout{})) + "\n" + Shown("phone", draw(PhoneLayout())) +
            "\n" + Shown("paper", draw(PaperLayout())) + "\n";
    AppendSummaryTable(html, s);
    html += HoursHtml(s, input.hours);
    AppendIncidents(html, input, labels, meter);
  }
  html += "</body>\n</html>\n";
  return html;
}

}  // namespace vq::htmlreport
