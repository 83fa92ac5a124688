/*
 * Writes the answer section of the report as HTML from the range's summary and hourly summaries.
 * It gives the best-ranked location, the own-line outage figures with the worst outage hour, up to
 * AnsweredIncidents worst incidents one per line, and the worst hour for calls when it falls
 * audibly below the best location's MOS. Text from the log goes through MarkupFromLogText, and
 * built text through EscapeMarkup. The IncidentMeter is handed to each measure that takes it.
 */
#include "htmlreport/ReportAnswer.h"

#include <cmath>
#include <cstdio>

#include "output/HarmWords.h"
#include "output/PlaceWords.h"
#include "output/SummaryText.h"
#include "text/Durations.h"
#include "text/Markup.h"
#include "text/Numbers.h"
#include "trace/analysis/WorstIncidents.h"

namespace vq::htmlreport {
namespace {

using trace::Incident;

std::string Text(const std::string& fromLog) {
  return text::MarkupFromLogText(fromLog);
}

std::string HourSpan(int hour) {
  char text[64];
  // (hour + 1) % 24 makes hour 23 read as running to 00:00.
  std::snprintf(text, sizeof text, "%02d:00\xE2\x80\x93%02d:00", hour, (hour + 1) % 24);
  return text;
}

// "18:52–18:55", with the day where the range spans more than one.
std::string WhenText(const ReportInput& input, const Incident& incident) {
  const std::string start = trace::FormatIso(incident.start);
  const std::string end = trace::FormatIso(incident.end);
  const trace::TraceSummary& s = input.summary;
  // The date (the first ten characters of the ISO text) is shown unless the summary's first and
  // last times share it; without both times, every line gets the date.
  const bool oneDay =
      s.first && s.last &&
      trace::FormatIso(*s.first).substr(0, 10) == trace::FormatIso(*s.last).substr(0, 10);
  const std::string day = oneDay ? "" : start.substr(0, 10) + " ";
  // The end's date is added only when the incident ends on a different day from the one it started
  // on.
  const std::string endDay =
      end.substr(0, 10) == start.substr(0, 10) ? "" : end.substr(0, 10) + " ";
  return day + start.substr(11, 5) + "\xE2\x80\x93" + endDay + end.substr(11, 5);
}

// The best location's MOS in the hour: what choosing well could still get then.
double BestMos(const trace::HourSummary& hour) {
  // Starting at 0 means an hour with no answered location gives 0, and WorstCallHour skips such
  // hours.
  double best = 0;
  for (const trace::LocationSummary& l : hour.locations) {
    if (l.Answered()) best = std::max(best, l.mos);
  }
  return best;
}

}  // namespace

const trace::HourSummary* WorstCallHour(const std::vector<trace::HourSummary>& hours) {
  // A single hour has nothing to be worst against.
  if (hours.size() < 2) return nullptr;
  const trace::HourSummary* worst = nullptr;
  for (const trace::HourSummary& h : hours) {
    const double mos = BestMos(h);
    // A strictly lower MOS is needed, so the earliest of tied hours wins.
    if (mos > 0 && (worst == nullptr || mos < BestMos(*worst))) worst = &h;
  }
  return worst;
}

std::string AffectedHtml(const ReportInput& input, const Incident& incident) {
  return Text(output::AffectedLocations(input.summary, incident, input.paths != nullptr));
}

std::string HowBadHtml(const ReportInput&, const Incident& incident, trace::IncidentMeter& meter) {
  return text::EscapeMarkup(output::HowBadText(incident, meter));
}

std::string WhereHtml(const ReportInput& input, const Incident& incident) {
  if (input.paths) return Text(output::WhereText(incident, *input.paths));
  if (incident.kind == trace::IncidentKind::LocalOutage) {
    return text::EscapeMarkup(output::UnplacedText(incident));
  }
  return {};
}

std::string AnswerHtml(const ReportInput& input, trace::IncidentMeter& meter) {
  const trace::TraceSummary& s = input.summary;
  std::string html = "<h2>The answer</h2>\n<div class=\"answer\"><p>";
  // byRank[0] indexes the top-ranked location.
  if (s.locations[s.byRank[0]].Answered()) {
    html += "<strong>Best location</strong> (ranked by estimated call quality): " +
            Text(output::BestLocationInWords(s)) + ".";
  } else {
    html += "No location answered in this range.";
  }
  // The outages come from input.incidents and are measured against input.range.
  const trace::LocalOutageFigures ownLine =
      trace::MeasureLocalOutages(input.incidents, input.range, meter);
  html += "</p><p>Your own line (five or more locations dropping at once): " +
          Text(output::OwnLineInWords(s, &ownLine));
  if (const trace::HourSummary* worst = WorstOutageHour(input.hours)) {
    html += "; the worst clock hour was " + HourSpan(worst->hour) + " with " +
            text::DurationText(static_cast<trace::LocalSeconds>(worst->localOutageS),
                               text::DurationStyle::DropZeroPart);
  }
  html += ".</p>";
  // These are indices into s.incidents, at most AnsweredIncidents of them.
  const std::vector<std::size_t> worst = trace::WorstIncidents(s.incidents, AnsweredIncidents);
  if (!worst.empty()) {
    html += "<p class=\"worst\"><strong>What went wrong</strong>, the worst first:</p><ul>";
    for (const std::size_t i : worst) {
      const Incident& incident = s.incidents[i];
      // The place says what all at once most likely was.
      html += "<li>" + WhenText(input, incident) + ", " +
              Text(output::AffectedLocations(input.summary, incident, true)) + ", " +
              HowBadHtml(input, incident, meter);
      const std::string where = WhereHtml(input, incident);
      if (!where.empty()) html += "; " + where;
      html += "</li>";
    }
    html += "</ul>";
  }
  // Only an hour whose calls one could tell from the best location's over the range.
  const trace::HourSummary* hour = WorstCallHour(input.hours);
  const trace::LocationSummary& best = s.locations[s.byRank[0]];
  // The comparison is in hundredths. For example, if the best location shows 4.10 (410) and the
  // hour's best rounds to 385, the difference is 25, and the paragraph is written only if 25 >=
  // AudibleMosHundredths.
  if (hour && best.Answered() &&
      trace::ShownMosHundredths(best) - static_cast<int>(std::nearbyint(BestMos(*hour) * 100)) >=
          trace::AudibleMosHundredths) {
    html += "<p>The worst clock hour for calls was " + HourSpan(hour->hour) +
            ": even the best location gave MOS " + text::FixedText(BestMos(*hour), 2) +
            " then.</p>";
  }
  html += "</div>\n";
  return html;
}

}  // namespace vq::htmlreport
