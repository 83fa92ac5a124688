/*
 * Builds the HTML for the report's clock-hour heat maps. HoursHtml runs AppendHeatMap once for
 * each entry in a fixed table of three MapKind values. Each map is a table with one column per
 * hour summary and one row per location in rank order, plus a closing row for the user's own line.
 * Every coloured cell gets its style from CellStyle, using a badness that the trace helpers work
 * out. Key runs the same colour function over evenly spaced stops, so the key and the cells always
 * share one scale. Each hour's location list is indexed with the summary's location indices, so
 * the two lists must line up.
 */
#include "htmlreport/HeatMapHtml.h"

#include <cstdio>

#include "text/Markup.h"
#include "text/Numbers.h"
#include "trace/draw/HeatScale.h"

namespace vq::htmlreport {
namespace {

using trace::HeatFigure;
using trace::LocationSummary;

// Dark cells get light text.
std::string CellStyle(double badness) {
  const trace::Rgb rgb = trace::HeatColour(badness);
  char style[64];
  // With two hex digits per channel the style is at most 29 characters ("background:#", six
  // digits, ";color:" and a four-character colour), well inside the buffer. Any badness above 0.55
  // switches the text to white.
  std::snprintf(style, sizeof style, "background:#%02x%02x%02x;color:%s", rgb.r, rgb.g, rgb.b,
                badness > 0.55 ? "#fff" : "#111");
  return style;
}

std::string Cell(double badness, const std::string& text) {
  return "<td class=\"n\" style=\"" + CellStyle(badness) + "\">" + text + "</td>";
}

struct MapKind {
  const char* caption;
  HeatFigure figure;
  int decimals;
};

// Picks the raw figure one map prints. The p95 is held in whole milliseconds and widened to
// double, so all three figures go through FixedText. A value outside the three kinds gives 0.
double FigureOf(const LocationSummary& l, HeatFigure figure) {
  switch (figure) {
    case HeatFigure::Mos:
      return l.mos;
    case HeatFigure::LossPct:
      return l.lossPct;
    case HeatFigure::P95:
      return static_cast<double>(l.p95Ms);
  }
  return 0;
}

// The scale's stops from good to bad, each with its figure, so a cell reads without a hover.
std::string Key(const MapKind& kind) {
  std::string key = "<p class=\"heatkey\">Key: good ";
  for (int i = 0; i < trace::HeatKeyStops; ++i) {
    // The stops spread evenly over badness 0 to 1. With five stops, for instance, i = 0..4 gives
    // 0, 0.25, 0.5, 0.75 and 1, and HeatFigureAt turns each stop back into the figure that earns
    // that colour. At least two stops are needed, or the division is by zero.
    const double badness = static_cast<double>(i) / (trace::HeatKeyStops - 1);
    key += "<span style=\"" + CellStyle(badness) + "\">" +
           text::FixedText(trace::HeatFigureAt(kind.figure, badness), kind.decimals) + "</span>";
  }
  return key + " bad; the last row on the same colours, from none to 2 % of the hour down</p>\n";
}

// Hours across, locations down (best first), one figure per cell, coloured on the scale the
// window's heat map uses; under them the seconds the user's own line was down.
void AppendHeatMap(std::string& html, const trace::TraceSummary& s,
                   const std::vector<trace::HourSummary>& hours, const MapKind& kind) {
  html += "<div class=\"scroll\"><table class=\"heat\"><caption>" + std::string(kind.caption) +
          "</caption><thead><tr><th>Location</th>";
  for (const trace::HourSummary& h : hours) {
    html += "<th class=\"n\">" + std::to_string(h.hour) + "</th>";
  }
  html += "</tr></thead><tbody>\n";
  // Rows follow byRank, while k indexes both summary.locations and each hour's locations, so both
  // lists must hold the same locations in the same order.
  for (const int k : s.byRank) {
    html += "<tr><td>" + text::MarkupFromLogText(s.locations[k].label) + "</td>";
    for (const trace::HourSummary& h : hours) {
      const LocationSummary& l = h.locations[k];
      double badness = 0;
      // A cell that HeatBadness rejects shows an uncoloured dash rather than a coloured zero.
      if (!trace::HeatBadness(l, kind.figure, badness)) {
        html += "<td class=\"n\">-</td>";
        continue;
      }
      html += Cell(badness, text::FixedText(FigureOf(l, kind.figure), kind.decimals));
    }
    html += "</tr>\n";
  }
  html += "<tr class=\"ownline\"><td>Your own line, s down</td>";
  for (const trace::HourSummary& h : hours) {
    double badness = 0;
    // The own-line row takes its colour from OutageBadness for the whole hour, not from any single
    // location.
    if (!trace::OutageBadness(h, badness)) {
      html += "<td class=\"n\">-</td>";
      continue;
    }
    html += Cell(badness, std::to_string(h.localOutageS));
  }
  html += "</tr>\n</tbody></table></div>\n" + Key(kind);
}

}  // namespace

std::string HoursHtml(const trace::TraceSummary& summary,
                      const std::vector<trace::HourSummary>& hours) {
  if (hours.empty()) return {};
  std::string html =
      "<h2>By clock hour</h2>\n<p class=\"meta\">Every day of the range folded onto the "
      "hours of one day; the last row of each map: the seconds your own line was down "
      "(five or more locations dropping at once).</p>\n";
  // MOS and loss print with two decimals and p95 in whole milliseconds. Each map's key uses the
  // same decimals as its cells.
  const MapKind kinds[] = {
      {"Estimated call quality (MOS) by clock hour", HeatFigure::Mos, 2},
      {"Own loss % by clock hour", HeatFigure::LossPct, 2},
      {"p95 latency (ms) by clock hour", HeatFigure::P95, 0},
  };
  for (const MapKind& kind : kinds) AppendHeatMap(html, summary, hours, kind);
  return html;
}

}  // namespace vq::htmlreport
