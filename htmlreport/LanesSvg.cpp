/*
 * Turns a laid-out lanes drawing into SVG text. LanesAsSvg writes the root element with the plot
 * edges and view times as data attributes, then the layers in paint order: lane backgrounds, gaps
 * and local outages, the optional incident span, each lane's group via AppendLane, event
 * triangles, and the axis ticks. Every coordinate passes through AppendNumber, so it is written to
 * a tenth of a pixel at most. StrokesPath and LinesPath write their marks as one path of relative
 * moves each.
 */
#include "htmlreport/LanesSvg.h"

#include <array>
#include <charconv>
#include <cmath>

#include "text/Markup.h"
#include "text/Numbers.h"
#include "trace/draw/LossShade.h"
#include "trace/draw/Palette.h"

namespace vq::htmlreport {
namespace {

using trace::LaneDrawing;
using trace::PixelBox;

// Tenths of a pixel are more than a screen or a printer tells apart, and keep the file small.
void AppendNumber(std::string& out, double value) {
  // One rounding to whole tenths decides the branch: 12.04 gives 120 and is written "12", while
  // 12.06 gives 121 and is written "12.1".
  const long long tenths = std::llround(value * 10);
  if (tenths % 10 == 0) {
    char whole[24];
    // 24 characters hold any long long with its sign, so to_chars cannot run out of room here.
    out.append(whole, std::to_chars(whole, whole + sizeof whole, tenths / 10).ptr);
  } else {
    text::AppendFixed(out, static_cast<double>(tenths) / 10, 1);
  }
}

std::string Num(double value) {
  std::string out;
  AppendNumber(out, value);
  return out;
}

// Vertical strokes, one per box at its middle, as one path of relative moves; ends on whole
// pixels, which a band a pixel wide needs no finer.
std::string StrokesPath(const std::vector<PixelBox>& boxes) {
  std::string d;
  // Reserving about 12 characters per box spares most regrowth of the string.
  d.reserve(boxes.size() * 12);
  double atX = 0;
  double atY = 0;
  for (const PixelBox& box : boxes) {
    // x is rounded before differences are taken, so the relative moves add up to exactly the
    // rounded positions and no error builds along the path.
    const double x = std::round((box.x + box.width / 2) * 10) / 10;
    const double y = std::round(box.y);
    // At least one pixel tall, so a box that rounds to no height still draws.
    const double h = std::max(1.0, std::round(box.Bottom()) - y);
    if (d.empty()) {
      d += 'M';
      AppendNumber(d, x);
      d += ' ';
      AppendNumber(d, y);
    } else {
      // Moves are measured from where the last 'v' left the pen, the foot of the previous stroke,
      // which is why atY takes y + h below.
      d += 'm';
      AppendNumber(d, x - atX);
      d += ' ';
      AppendNumber(d, y - atY);
    }
    d += 'v';
    AppendNumber(d, h);
    atX = x;
    atY = y + h;
  }
  return d;
}

std::string LinesPath(const std::vector<std::vector<trace::PixelPoint>>& lines) {
  std::string d;
  for (const auto& line : lines) {
    // Each line opens with an absolute M, so the pen position is reset per line.
    double atX = 0;
    double atY = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
      const double x = std::round(line[i].x * 10) / 10;
      // Heights are kept to half a pixel and x to a tenth; the deltas below come from these
      // rounded values.
      const double y = std::round(line[i].y * 2) / 2;
      if (i == 0) {
        d += 'M';
        AppendNumber(d, x);
        d += ' ';
        AppendNumber(d, y);
      } else {
        d += 'l';
        AppendNumber(d, x - atX);
        d += ' ';
        AppendNumber(d, y - atY);
      }
      atX = x;
      atY = y;
    }
    // A single column's median still shows, as a dot.
    if (line.size() == 1) d += "h0.1";
  }
  return d;
}

// Presentation attributes rather than a style sheet: the SVG looks the same taken out of the
// page, and nothing in it needs moving into the page's head.
std::string Rect(const PixelBox& box, const char* cssClass, trace::Rgb fill) {
  return "<rect class=\"" + std::string(cssClass) + "\" fill=\"" + trace::HexColour(fill) +
         "\" x=\"" + Num(box.x) + "\" y=\"" + Num(box.y) + "\" width=\"" + Num(box.width) +
         "\" height=\"" + Num(box.height) + "\"/>";
}

// The first `limit` characters of UTF-8 text, with an ellipsis when there were more.
std::string Shortened(const std::string& utf8, std::size_t limit) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // Continuation bytes (10xxxxxx) are skipped, so a cut only falls at the start of a character.
    // With limit 22, the cut comes at the 23rd character's first byte; text of exactly 22
    // characters is returned whole.
    if ((static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) continue;
    if (characters++ == limit) return utf8.substr(0, i) + "\xE2\x80\xA6";
  }
  return utf8;
}

constexpr std::size_t LabelCharacters = 22;

void AppendLane(std::string& svg, const LaneDrawing& lane, double columnWidth, bool hit) {
  // Both the tooltip and the shortened label use this UTF-8 text, escaped when written.
  const std::string label = text::Utf8FromLogText(lane.label);
  const double middle = lane.box.y + lane.box.height / 2;
  // The group records its series and its top and bottom in data attributes.
  svg += std::string("<g class=\"") + (hit ? "lane hit" : "lane") + "\" data-series=\"" +
         std::to_string(lane.series) + "\" data-top=\"" + Num(lane.box.y) + "\" data-bottom=\"" +
         Num(lane.box.Bottom()) + "\">";
  svg += "<title>" + text::EscapeMarkup(label) + (hit ? " \xE2\x80\x94 hit by this incident" : "") +
         "</title>";
  // A hit lane: a bar in the span's edge colour at the chart's left edge, before its label.
  if (hit) {
    svg += Rect({0, lane.box.y, 3, lane.box.height}, "hitmark", trace::palette::ReportIncidentEdge);
  }
  svg += "<text class=\"label\" x=\"6\" y=\"" + Num(middle - 2) + "\">" +
         text::EscapeMarkup(Shortened(label, LabelCharacters)) + "</text>";
  svg += "<text class=\"scale\" font-size=\"10\" fill=\"#666\" x=\"6\" y=\"" + Num(middle + 12) +
         "\">0\xE2\x80\x93" + std::to_string(lane.scaleMs) + " ms</text>";
  // Bands are stroked as wide as a column, at least a pixel, so neighbouring columns' bands touch.
  const std::string width = Num(std::max(1.0, columnWidth));
  if (!lane.bands.empty()) {
    svg += "<path class=\"band\" fill=\"none\" stroke=\"" +
           trace::HexColour(trace::palette::ReportBand) + "\" stroke-width=\"" + width + "\" d=\"" +
           StrokesPath(lane.bands) + "\"/>";
  }
  if (!lane.medianLines.empty()) {
    svg += "<path class=\"median\" fill=\"none\" stroke=\"" +
           trace::HexColour(trace::palette::ReportMedian) + "\" stroke-width=\"1.2\" d=\"" +
           LinesPath(lane.medianLines) + "\"/>";
  }
  // One path per strength of loss, opaque over the lane: a print keeps its shades.
  std::array<std::vector<PixelBox>, trace::LossShades + 1> byShade;
  for (std::size_t i = 0; i < lane.lossMarks.size(); ++i) {
    // lossShades runs alongside lossMarks: entry i gives the shade of mark i, and it must be a
    // value from 0 to LossShades.
    byShade[static_cast<std::size_t>(lane.lossShades[i])].push_back(lane.lossMarks[i]);
  }
  for (int shade = 1; shade <= trace::LossShades; ++shade) {
    if (byShade[shade].empty()) continue;
    // Loss and clip strokes are at least 1.5 wide, so narrow columns still show them.
    svg += "<path class=\"loss\" data-shade=\"" + std::to_string(shade) +
           "\" fill=\"none\" stroke=\"" + trace::HexColour(trace::LossMarkColour(shade)) +
           "\" stroke-width=\"" + Num(std::max(1.5, columnWidth)) + "\" d=\"" +
           StrokesPath(byShade[shade]) + "\"/>";
  }
  if (!lane.clipMarks.empty()) {
    svg += "<path class=\"clip\" fill=\"none\" stroke=\"" +
           trace::HexColour(trace::palette::ClipMark) + "\" stroke-width=\"" +
           Num(std::max(1.5, columnWidth)) + "\" d=\"" + StrokesPath(lane.clipMarks) + "\"/>";
  }
  svg += "</g>";
}

void AppendEventMarks(std::string& svg, const trace::LanesDrawing& drawing,
                      const std::vector<output::EventEntry>& events) {
  for (const output::EventEntry& event : events) {
    // Only entries with the phase "start" whose start lies inside the view are marked; their x is
    // worked out once for all lanes.
    if (event.phase != "start" || !drawing.view.Contains(event.started)) continue;
    const std::string x = Num(trace::XOf(drawing.plot, drawing.view, event.started));
    for (const LaneDrawing& lane : drawing.lanes) {
      // An event without a location is marked on every lane; one with a location only on lanes
      // whose label equals it.
      if (event.location && *event.location != lane.label) continue;
      // A downward triangle: from its tip 8 px below the lane top, up-left to (x-5, top), across
      // 10 px, then closed.
      svg += "<path class=\"event\" fill=\"" + trace::HexColour(trace::palette::ReportEvent) +
             "\" d=\"M" + x + " " + Num(lane.box.y + 8) + "l-5 -8h10z\"><title>" +
             text::EscapeMarkup(text::Utf8FromLogText(event.summary)) + "</title></path>";
    }
  }
}

}  // namespace

std::string LanesAsSvg(const trace::LanesDrawing& drawing, const std::string& title,
                       const std::vector<output::EventEntry>* events, const LanesFocus* focus) {
  std::string svg;
  // The reserved 64 KiB is room for a typical chart.
  svg.reserve(64 * 1024);
  svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"lanes\" viewBox=\"0 0 " +
         Num(drawing.width) + " " + Num(drawing.height) + "\" width=\"" + Num(drawing.width) +
         "\" height=\"" + Num(drawing.height) + "\" role=\"img\" data-plot-left=\"" +
         Num(drawing.plot.x) + "\" data-plot-right=\"" + Num(drawing.plot.Right()) +
         "\" data-from=\"" + trace::FormatIso(drawing.view.from) + "\" data-to=\"" +
         trace::FormatIso(drawing.view.to) + "\">";
  svg += "<title>" + text::EscapeMarkup(title) + "</title>";
  // This group sets the default font and text fill for everything drawn after it.
  svg += "<g font-family=\"sans-serif\" font-size=\"12\" fill=\"#222\">";
  const double columnWidth = drawing.columnWidth;
  // Backgrounds come first so that every later layer paints over them.
  for (const LaneDrawing& lane : drawing.lanes)
    svg += Rect(lane.box, "lanebg", trace::palette::LaneBackground);
  // Under the data: what was not measured, and the seconds the user's own line was down.
  for (const PixelBox& gap : drawing.gaps) svg += Rect(gap, "gap", trace::palette::ReportGap);
  for (const PixelBox& outage : drawing.localOutages)
    svg += Rect(outage, "outage", trace::palette::ReportOutage);
  // Translucent, so that a local outage under it still shows as one.
  if (focus && focus->span) {
    const PixelBox& span = *focus->span;
    svg += "<rect class=\"span\" fill=\"" + trace::HexColour(trace::palette::ReportIncidentSpan) +
           "\" fill-opacity=\"0.4\" stroke=\"" +
           trace::HexColour(trace::palette::ReportIncidentEdge) + "\" x=\"" + Num(span.x) +
           "\" y=\"" + Num(span.y) + "\" width=\"" + Num(span.width) + "\" height=\"" +
           Num(span.height) + "\"><title>This incident</title></rect>";
  }
  for (const LaneDrawing& lane : drawing.lanes) {
    // A lane is marked hit only with a focus whose hit flag for the lane's series is set.
    AppendLane(svg, lane, columnWidth, focus && focus->hit[lane.series]);
  }
  if (events) AppendEventMarks(svg, drawing, *events);
  // Ticks hang 5 px down from the plot's bottom edge.
  const std::string foot = Num(drawing.plot.Bottom());
  for (const trace::AxisMark& tick : drawing.ticks) {
    svg += "<path class=\"tick\" stroke=\"#888\" d=\"M" + Num(tick.x) + " " + foot + "v5\"/>";
    svg += "<text class=\"ticklabel\" text-anchor=\"middle\" font-size=\"11\" x=\"" + Num(tick.x) +
           "\" y=\"" + Num(drawing.tickLabelY) + "\">" + text::EscapeMarkup(tick.label) + "</text>";
  }
  svg += "</g></svg>";
  return svg;
}

}  // namespace vq::htmlreport
