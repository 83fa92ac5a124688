/*
 * Renders a trace summary as aligned plain text: a header of times, runs, local outages and
 * skipped lines, a per-location table in rank order, sentences on the best location and the user's
 * own line, then an incident table. WriteSummaryText drives all of it, using BestLocationInWords,
 * OwnLineInWords and AffectedLocations for the wording. The incident table lists either the worst
 * incidents ranked, followed by route changes, or every incident in time order with route changes
 * merged in by start. A meter adds three measured columns and a path log adds Where, so the
 * header, alignment and both row builders must add columns at the same positions.
 */
#include "output/SummaryText.h"

#include <sstream>
#include <vector>

#include "output/HarmWords.h"
#include "output/IncidentWords.h"
#include "output/PlaceWords.h"
#include "output/RouteChangeText.h"
#include "output/VerdictWords.h"
#include "text/Numbers.h"
#include "text/TextTable.h"
#include "text/Utf8.h"
#include "trace/analysis/WorstIncidents.h"

namespace vq::output {
namespace {

using text::Align;
using text::FixedText;
using trace::Incident;
using trace::IncidentKind;
using trace::LocationSummary;
using Row = text::TextTable::Row;

std::string Number(std::uint64_t value) {
  return std::to_string(value);
}

// "Path log: FILE, N traces, M lines skipped".
std::string PathLogLine(const trace::SummaryPaths& paths) {
  // Only the trace count switches between singular and plural; the skipped-line count always reads
  // "lines".
  return "Path log: " + paths.file + ", " + std::to_string(paths.traces) +
         (paths.traces == 1 ? " trace, " : " traces, ") + std::to_string(paths.skippedLines) +
         " lines skipped\n";
}

void WriteLocationTable(std::ostream& out, const trace::TraceSummary& summary) {
  const Align L = Align::Left;
  const Align R = Align::Right;
  // Sixteen alignments for sixteen headers: Rank right, Location left, every figure right.
  text::WriteTable(
      out, text::TextTable({R, L, R, R, R, R, R, R, R, R, R, R, R, R, R, R}),
      {"Rank", "Location", "MOS", "Loss %", "Seconds", "Samples", "Median ms", "p95 ms", "Max ms",
       "Jitter ms", "Drops", "Stray drops", "Brief spikes", "Drops/h", "Loss s",
       "Longest outage s"},
      [&](const auto& take) {
        // Walks byRank rather than locations, so the first row is rank 1; byRank maps a rank
        // position to an index into locations.
        for (int r = 0; r < trace::SeriesCount; ++r) {
          const LocationSummary& l = summary.locations[summary.byRank[r]];
          // A location that never answered has no latency, MOS or jitter, so those print "-". Loss
          // depends on probesEst instead, because loss can be estimated from probes sent even when
          // none came back.
          const bool any = l.Answered();
          take({Number(static_cast<std::uint64_t>(l.rank)), text::TerminalText(l.label),
                any ? FixedText(l.mos, 2) : "-", l.probesEst > 0 ? FixedText(l.lossPct, 2) : "-",
                Number(l.seconds), Number(l.samples), any ? Number(l.medianMs) : "-",
                any ? Number(l.p95Ms) : "-", any ? Number(l.maxMs) : "-",
                any ? FixedText(l.jitterMs, 1) : "-", Number(l.drops), Number(l.strayDrops),
                Number(l.briefSpikes), FixedText(l.dropsPerHour, 1), Number(l.lossSeconds),
                Number(l.longestOutageS)});
        }
      });
}

}  // namespace

std::string BestLocationInWords(const trace::TraceSummary& summary) {
  const LocationSummary& best = summary.locations[summary.byRank[0]];
  // An unset first timestamp means no data row was read. This is checked before the answered test
  // because best is only read after it.
  if (!summary.first) return "no data rows";
  if (!best.Answered()) return "no location answered";
  // A list of fewer than two means nothing ties with the best, so one location is described alone.
  const std::vector<int> same = trace::SameCallQualityAsBest(summary);
  if (same.size() < 2) {
    return best.label + ": estimated call quality " + FixedText(best.mos, 2) + ", median " +
           Number(best.medianMs) + " ms, own loss " + FixedText(best.lossPct, 2) + " %";
  }
  // A tie: the one that answers fastest among them.
  int fastest = same.front();
  // The comparison is strict, so on equal medians the location earlier in the list stays fastest.
  for (const int k : same) {
    if (summary.locations[k].medianMs < summary.locations[fastest].medianMs) fastest = k;
  }
  // The range runs from the MOS of the list's last entry up to the best's. When both round to the
  // same two decimals only one number is printed, e.g. 4.39 and 4.391 give "MOS 4.39".
  const std::string lowest = FixedText(summary.locations[same.back()].mos, 2);
  const std::string highest = FixedText(best.mos, 2);
  std::size_t answered = 0;
  // Counts every answering location, to tell whether the tie covers all of them.
  for (const LocationSummary& l : summary.locations) answered += l.Answered() ? 1 : 0;
  // Indexed by the tie's size; the first three entries are never printed, because a tie of two
  // covering everyone reads "Both".
  static const char* const counted[] = {"", "", "", "three", "four", "five", "six", "seven"};
  std::string who;
  // A tie covering every answering location reads "Both" or "All five". Otherwise the labels are
  // listed, e.g. three names give "A, B and C".
  if (same.size() == answered) {
    who = same.size() == 2 ? std::string("Both") : std::string("All ") + counted[same.size()];
  } else {
    for (std::size_t i = 0; i < same.size(); ++i) {
      if (i > 0) who += i + 1 == same.size() ? " and " : ", ";
      who += summary.locations[same[i]].label;
    }
  }
  return who + " give the same call quality (MOS " +
         (lowest == highest ? highest : lowest + "\xE2\x80\x93" + highest) + "); " +
         summary.locations[fastest].label + " has the lowest latency (" +
         Number(summary.locations[fastest].medianMs) + " ms)";
}

std::string OwnLineInWords(const trace::TraceSummary& summary,
                           const trace::LocalOutageFigures* figures) {
  // Zero outages return a short phrase, so the figures are never consulted.
  if (summary.localOutages == 0) return "no local outages";
  std::string words = Number(summary.localOutages) +
                      (summary.localOutages == 1 ? " local outage, " : " local outages, ") +
                      Number(summary.localOutageS) + " s in all, the longest " +
                      Number(summary.longestLocalOutageS) + " s";
  // With exactly one period the sentence names it directly; with more it speaks of the worst and
  // adds "down to" before the lowest MOS.
  if (figures && figures->periods > 0) {
    words += (figures->periods == 1 ? "; it lost " : "; the worst lost ") +
             LossPercentText(figures->worstLossPct) + " of probes, MOS " +
             (figures->periods == 1 ? "" : "down to ") + FixedText(figures->lowestMos, 2);
  }
  return words;
}

std::string AffectedLocations(const trace::TraceSummary& summary, const Incident& incident,
                              bool placed) {
  std::string names;
  // An incident that hit every series is named as a whole before its kind is considered.
  if (incident.locations.size() == trace::SeriesCount) {
    names = "all locations";
  } else if (incident.kind == IncidentKind::LocalOutage) {
    // Most of them, by its rule: which ones says nothing.
    names = std::to_string(incident.locations.size()) + " of " +
            std::to_string(trace::SeriesCount) + " locations";
  } else {
    // Any other kind lists the hit locations by label, separated by commas.
    for (const int k : incident.locations) {
      if (!names.empty()) names += ", ";
      names += summary.locations[k].label;
    }
  }
  // Without a path log to place it, a local outage is attributed to the user's connection. With a
  // log, the Where column says where it happened instead.
  if (incident.kind == IncidentKind::LocalOutage && !placed) {
    names += " (most likely your own connection)";
  }
  return names;
}

void WriteSummaryText(std::ostream& out, const trace::TraceSummary& summary,
                      const std::string& fileName, TextOptions options,
                      const trace::SummaryPaths* paths) {
  out << "Trace of " << fileName << "\n";
  // With no data rows only the skipped-line count is added, and nothing else is written.
  if (!summary.first) {
    out << "No data rows";
    if (summary.skippedLines > 0) out << " (" << summary.skippedLines << " lines skipped)";
    out << ".\n";
    return;
  }
  out << trace::FormatIso(*summary.first) << " to " << trace::FormatIso(*summary.last) << ": "
      << summary.runs << (summary.runs == 1 ? " run, " : " runs, ") << summary.coveredS
      << " s measured, " << summary.gapS << " s not measured\n";
  out << "Local outages (all locations at once): " << summary.localOutages << ", "
      << summary.localOutageS << " s\n";
  out << "Lines skipped: " << summary.skippedLines;
  if (summary.firstSkippedLine) out << " (first: line " << *summary.firstSkippedLine << ")";
  out << "\n";
  if (paths) out << PathLogLine(*paths);
  out << "Best location: " << text::TerminalText(summary.locations[summary.byRank[0]].label)
      << "\n\n";

  WriteLocationTable(out, summary);
  out << "\nBest: " << text::TerminalText(BestLocationInWords(summary)) << "\n";
  out << "Your own line: " << OwnLineInWords(summary, options.localOutages) << "\n";

  const std::uint64_t count = summary.incidentCount;
  const std::size_t routeChanges = paths ? paths->routeChanges.size() : 0;
  // The total counts incidents and route changes together. When both are zero the function returns
  // before writing a header with no rows.
  out << "\nIncidents: " << count + routeChanges << "\n";
  if (count == 0 && routeChanges == 0) return;
  // Unless all are asked for in time order, the worst first, numbered so.
  const bool worstFirst = !options.allIncidents;
  std::vector<Incident> worst;
  if (worstFirst) {
    // WorstIncidents returns indices into summary.incidents, at most WorstIncidentsListed of them;
    // the incidents themselves are copied into worst.
    for (const std::size_t i :
         trace::WorstIncidents(summary.incidents, trace::WorstIncidentsListed)) {
      worst.push_back(summary.incidents[i]);
    }
    // When the list is capped, say 40 incidents and 10 listed, this prints "The 10 worst ..." and
    // later "; 30 more with --incidents all".
    if (worst.size() < count) {
      out << "The " << worst.size() << " worst";
    } else {
      out << "All";
    }
    out << ", the worst first (most call-seconds lost)";
    if (routeChanges > 0) out << ", then every route change";
    if (worst.size() < count) out << "; " << count - worst.size() << " more with --incidents all";
    out << ":\n";
  }
  const trace::SeriesLabels labels = trace::LabelsOf(summary);
  Row header = {"Start", "End", "Duration s", "Call-s lost", "Kind", "Locations", "Peak ms"};
  // How bad for calls, where the rows are at hand to tell.
  const bool measured = options.meter != nullptr;
  // The measured columns follow Peak ms, "#" goes first, and Where goes last; the row builders
  // rely on this order.
  if (measured) header.insert(header.end(), {"Loss %", "MOS", "For calls"});
  if (worstFirst) header.insert(header.begin(), "#");
  // Where an incident happened is known only from a path log.
  if (paths) header.push_back("Where");
  std::size_t number = 0;
  // Only the worst-first layout has the "#" column. Incidents take the next rank, while route
  // changes get a blank cell and leave the count unchanged.
  const auto numbered = [&](Row row, bool ranked) {
    if (worstFirst) row.insert(row.begin(), ranked ? Number(++number) : "");
    return row;
  };
  const auto incidentRow = [&](const Incident& incident) {
    Row row = {trace::FormatIso(incident.start),
               trace::FormatIso(incident.end),
               Number(static_cast<std::uint64_t>(incident.Duration())),
               FixedText(incident.callSecondsLost, 0),
               IncidentKindText(incident.kind),
               text::TerminalText(AffectedLocations(summary, incident, paths != nullptr)),
               incident.kind == IncidentKind::LatencySpike ? Number(incident.peakMs) : ""};
    if (measured) {
      // The meter is called each time the row is built, which is on both passes of the table.
      const trace::IncidentFigures figures = (*options.meter)(incident);
      row.insert(row.end(),
                 {FixedText(figures.lossPct, 1), FixedText(figures.quality.mos, 2),
                  CallEffectText(incident, figures, options.meter->UsualLatency(incident))});
    }
    if (paths) row.push_back(text::TerminalText(WhereText(incident, *paths)));
    return numbered(std::move(row), true);
  };
  const auto routeChangeRow = [&](const trace::RouteChange& change) {
    Row row = RouteChangeRow(change, labels);
    // Blanks fill the Call-s lost position and, with a meter, the three measured positions, so the
    // route change's cells line up under the incident header.
    row.insert(row.begin() + 3, "");
    if (measured) row.insert(row.begin() + 7, {"", "", ""});
    return numbered(std::move(row), false);
  };
  const Align L = Align::Left;
  const Align R = Align::Right;
  std::vector<Align> align = {L, L, R, R, L, L, R};
  if (measured) align.insert(align.end(), {R, R, L});
  align.push_back(L);
  if (worstFirst) align.insert(align.begin(), R);
  text::WriteTable(out, text::TextTable(align), header, [&](const auto& take) {
    // Called once to measure and once to write: both count from the top.
    number = 0;
    // The route-change cursor outlives the branch, so the final loop emits only the changes not
    // yet written. In worst-first mode that is all of them.
    std::size_t change = 0;
    if (worstFirst) {
      for (const Incident& incident : worst) take(incidentRow(incident));
    } else {
      // Route changes join the list where they start.
      trace::ForEachSummaryIncident(summary, [&](const Incident& incident) {
        // Changes that start strictly before an incident are written ahead of it; on an equal
        // start the incident comes first.
        for (; change < routeChanges && paths->routeChanges[change].start < incident.start;
             ++change) {
          take(routeChangeRow(paths->routeChanges[change]));
        }
        take(incidentRow(incident));
      });
    }
    for (; change < routeChanges; ++change) take(routeChangeRow(paths->routeChanges[change]));
  });
}

std::string SummaryAsText(const trace::TraceSummary& summary, const std::string& fileName,
                          TextOptions options, const trace::SummaryPaths* paths) {
  // Builds the same text in memory for callers that need a string instead of a stream.
  std::ostringstream out;
  WriteSummaryText(out, summary, fileName, options, paths);
  return out.str();
}

}  // namespace vq::output
