/*
 * Turns a finished TraceSummary, its per-hour figures and, when given, a path log's findings into
 * aligned text tables or one JSON object. Text tables go through WriteTableRows, which asks its
 * row source for rows twice, first to size the columns and then to write them, so rows are rebuilt
 * rather than stored. JSON is built in one string through JsonObject scopes whose destructors
 * append the closing braces, and the string is passed to the stream in parts. In both forms each
 * route change is placed ahead of the first incident that starts after it.
 */
#include "trace/SummaryText.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <sstream>
#include <vector>

#include "trace/SafeText.h"

namespace vq::trace {
namespace {

// Unsigned decimal text with no grouping; signed or wider figures are cast to std::uint64_t before
// they get here.
std::string Number(std::uint64_t value) {
  return std::to_string(value);
}

// printf rounding to `decimals` places, so Fixed(4.386, 2) gives "4.39"; the 64-byte buffer bounds
// the text and snprintf truncates rather than overruns.
std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// A time as a JSON string: its text needs no escaping.
std::string QuotedTime(LocalSeconds when) {
  std::string text = "\"";
  text += FormatIso(when);
  text += '"';
  return text;
}

// Columns padded to their widest cell; text cells to the left, figures to the right. Rows
// are made twice, once to measure and once to write, so a long list is never held whole.
using Row = std::vector<std::string>;

// `forEachRow` hands its rows to the function it is given; it is called twice.
template <class ForEachRow>
void WriteTableRows(std::ostream& out, const std::vector<bool>& right, const Row& header,
                    ForEachRow&& forEachRow) {
  // One width per entry of `right`, so no row may have more cells than `right` has flags; a row
  // with fewer simply leaves the last columns blank.
  std::vector<std::size_t> widths(right.size(), 0);
  const auto measure = [&](const Row& row) {
    for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
  };
  measure(header);
  // The first pass only widens columns; nothing is written until every row has been seen.
  forEachRow(measure);
  std::string line;
  const auto write = [&](const Row& row) {
    line.clear();
    for (std::size_t c = 0; c < row.size(); ++c) {
      // Width minus cell length; with a widest cell of 5 characters, "12" gets 3 spaces, before it
      // when right-aligned and after it otherwise.
      const std::string pad(widths[c] - row[c].size(), ' ');
      if (c > 0) line += "  ";
      line += right[c] ? pad + row[c] : row[c] + pad;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    // The newline is added only after trailing pad is trimmed, so a left-aligned last column
    // leaves no spaces at the end of a line.
    line += '\n';
    out << line;
  };
  write(header);
  forEachRow(write);
}

template <class RowAt>
void WriteTable(std::ostream& out, const std::vector<bool>& right, const Row& header,
                std::size_t rows, RowAt&& rowAt) {
  // Adapts an index-based row source: rowAt(i) is called for 0..rows-1 in each of the two passes,
  // so it must give the same row both times.
  WriteTableRows(out, right, header, [&](const auto& take) {
    for (std::size_t i = 0; i < rows; ++i) take(rowAt(i));
  });
}

// Joins the labels of the incident's location indices with ", "; a local outage names no location
// and gets a fixed phrase instead.
std::string LocationNames(const TraceSummary& summary, const Incident& incident) {
  if (incident.kind == IncidentKind::LocalOutage) return "(your own connection)";
  std::string names;
  for (const int k : incident.locations) {
    if (!names.empty()) names += ", ";
    names += summary.locations[k].label;
  }
  return names;
}

struct KindNames {
  const char* json;
  const char* text;
};

// JSON name and text name of a kind; a value outside the three cases falls through to empty
// strings.
KindNames NamesOf(IncidentKind kind) {
  switch (kind) {
    case IncidentKind::LocalOutage:
      return {"local_outage", "local outage"};
    case IncidentKind::LocationOutage:
      return {"location_outage", "location outage"};
    case IncidentKind::LatencySpike:
      return {"latency_spike", "latency spike"};
  }
  return {"", ""};
}

// Writes one JSON object into a caller's string: '{' on construction and '}' on destruction, so a
// nested object must go out of scope before its parent writes its next key.
class JsonObject {
 public:
  explicit JsonObject(std::string& out) : out_(out) { out_ += '{'; }
  ~JsonObject() { out_ += '}'; }
  JsonObject(const JsonObject&) = delete;
  JsonObject& operator=(const JsonObject&) = delete;
  // Every key after the first gets a leading comma; the string is returned so the caller appends
  // the value directly after the colon.
  std::string& Key(const char* key) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += key;
    out_ += "\":";
    return out_;
  }
  // `value` must already be valid JSON text, such as a number, "null" or a quoted time.
  void Raw(const char* key, const std::string& value) { Key(key) += value; }
  // Unlike Raw, the value is escaped and quoted by AppendJsonString.
  void Text(const char* key, const std::string& value) { AppendJsonString(Key(key), value); }

 private:
  std::string& out_;
  bool first_ = true;
};

// A JSON string holding the ISO time, or the bare literal null when there is no time.
std::string OptionalTime(const std::optional<LocalSeconds>& when) {
  return when ? QuotedTime(*when) : "null";
}

}  // namespace

const char* IncidentKindName(IncidentKind kind) {
  return NamesOf(kind).json;
}

// The location at byRank[0] is taken as the best; the checks then choose between its figures and
// the two fallback phrases.
std::string BestLocationInWords(const TraceSummary& summary) {
  const LocationSummary& best = summary.locations[summary.byRank[0]];
  // With no first time there are no data rows at all, which comes before asking whether anything
  // answered.
  if (!summary.first) return "no data rows";
  if (!best.Answered()) return "no location answered";
  return best.label + ": estimated call quality " + Fixed(best.mos, 2) + " (R " +
         Fixed(best.rFactor, 1) + "), median " + Number(best.medianMs) + " ms, own loss " +
         Fixed(best.lossPct, 2) + " %";
}

// Singular wording for exactly one outage; totals and longest are in whole seconds.
std::string OwnLineInWords(const TraceSummary& summary) {
  if (summary.localOutages == 0) return "no local outages";
  return Number(summary.localOutages) +
         (summary.localOutages == 1 ? " local outage, " : " local outages, ") +
         Number(summary.localOutageS) + " s in all, the longest " +
         Number(summary.longestLocalOutageS) + " s";
}

// Returns indices into `incidents`, at most `count` of them, sorted back into the list's own
// order.
std::vector<std::size_t> WorstIncidents(const std::vector<Incident>& incidents, std::size_t count) {
  std::vector<std::size_t> order(incidents.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Heavier weight first; equal weights fall back to the lower index, which makes the comparison a
  // strict total order so the choice does not depend on how nth_element partitions.
  const auto worse = [&](std::size_t a, std::size_t b) {
    if (incidents[a].Weight() != incidents[b].Weight()) {
      return incidents[a].Weight() > incidents[b].Weight();
    }
    return a < b;
  };
  // Only when there are more than `count`: nth_element puts the `count` worst ahead of the rest in
  // linear time and the tail is dropped; with `count` or fewer every index is kept.
  if (order.size() > count) {
    std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(count), order.end(),
                     worse);
    order.resize(count);
  }
  // Sorting the indices restores list order, e.g. picks {7, 2, 5} come out as {2, 5, 7}.
  std::sort(order.begin(), order.end());
  return order;
}

// Writes header lines, the ranked location table, the two one-line verdicts, then the incident
// list with any route changes merged in by start time.
void WriteSummaryText(std::ostream& out, const TraceSummary& summary, const std::string& fileName,
                      TextOptions options, const SummaryPaths* paths) {
  out << "Trace of " << fileName << "\n";
  // With no data rows only the file line and the skipped-line count are written; every later line
  // needs the first and last times.
  if (!summary.first) {
    out << "No data rows";
    if (summary.skippedLines > 0) out << " (" << summary.skippedLines << " lines skipped)";
    out << ".\n";
    return;
  }
  out << FormatIso(*summary.first) << " to " << FormatIso(*summary.last) << ": " << summary.runs
      << (summary.runs == 1 ? " run, " : " runs, ") << summary.coveredS << " s measured, "
      << summary.gapS << " s not measured\n";
  out << "Local outages (your own connection): " << summary.localOutages << ", "
      << summary.localOutageS << " s\n";
  out << "Lines skipped: " << summary.skippedLines;
  if (summary.firstSkippedLine) out << " (first: line " << *summary.firstSkippedLine << ")";
  out << "\n";
  if (paths) out << PathLogLine(*paths);
  // byRank[0] is the first row of the table below, so the named best always matches rank 1.
  out << "Best location: " << summary.locations[summary.byRank[0]].label << "\n\n";

  // Rank and every figure column are right-aligned; only the location label is left-aligned.
  WriteTable(
      out,
      {true, false, true, true, true, true, true, true, true, true, true, true, true, true, true},
      {"Rank", "Location", "MOS", "Loss %", "Seconds", "Samples", "Median ms", "p95 ms", "Max ms",
       "Jitter ms", "Drops", "Stray drops", "Drops/h", "Loss s", "Longest outage s"},
      SeriesCount, [&](std::size_t r) -> Row {
        const LocationSummary& l = summary.locations[summary.byRank[r]];
        // A location that never answered shows "-" for its latency figures and MOS; loss has its
        // own test on the estimated probe count, so it can show while latency does not.
        const bool any = l.Answered();
        return {Number(static_cast<std::uint64_t>(l.rank)),
                l.label,
                any ? Fixed(l.mos, 2) : "-",
                l.probesEst > 0 ? Fixed(l.lossPct, 2) : "-",
                Number(l.seconds),
                Number(l.samples),
                any ? Number(l.medianMs) : "-",
                any ? Number(l.p95Ms) : "-",
                any ? Number(l.maxMs) : "-",
                any ? Fixed(l.jitterMs, 1) : "-",
                Number(l.drops),
                Number(l.strayDrops),
                Fixed(l.dropsPerHour, 1),
                Number(l.lossSeconds),
                Number(l.longestOutageS)};
      });
  out << "\nBest: " << BestLocationInWords(summary) << "\n";
  out << "Your own line: " << OwnLineInWords(summary) << "\n";

  // The heading counts incidents plus route changes, while the "more" count below uses incidents
  // alone, since every route change is always listed.
  const std::uint64_t count = summary.incidentCount;
  const std::size_t routeChanges = paths ? paths->routeChanges.size() : 0;
  out << "\nIncidents: " << count + routeChanges << "\n";
  if (count == 0 && routeChanges == 0) return;
  // The short list is used only when there are more incidents than WorstIncidentsListed and the
  // caller did not ask for all of them.
  const bool listAll = options.allIncidents || count <= WorstIncidentsListed;
  std::vector<Incident> worst;
  if (!listAll) {
    // When findAgain is set, summary.incidents already holds just the worst, so it is copied as it
    // stands instead of being chosen again.
    if (summary.findAgain) {
      worst = summary.incidents;  // only the worst were kept
    } else {
      for (const std::size_t i : WorstIncidents(summary.incidents, WorstIncidentsListed)) {
        worst.push_back(summary.incidents[i]);
      }
    }
    out << "The " << worst.size() << " worst (longest times locations affected), in time order";
    if (routeChanges > 0) out << ", and every route change";
    // Incidents left out of the short list, e.g. 40 found with 10 shown gives "30 more".
    out << "; " << count - worst.size() << " more with --incidents all:\n";
  }
  // The series labels are taken once here, outside the row lambda that is run twice.
  const SeriesLabels labels = LabelsOf(summary);
  Row header = {"Start", "End", "Duration s", "Kind", "Locations", "Peak ms"};
  // Where an incident happened is known only from a path log.
  if (paths) header.push_back("Where");
  // Peak latency has meaning only for a latency spike; other kinds leave the cell empty rather
  // than writing 0.
  const auto incidentRow = [&](const Incident& incident) {
    Row row = {FormatIso(incident.start),
               FormatIso(incident.end),
               Number(static_cast<std::uint64_t>(incident.Duration())),
               NamesOf(incident.kind).text,
               LocationNames(summary, incident),
               incident.kind == IncidentKind::LatencySpike ? Number(incident.peakMs) : ""};
    // The "Where" cell is added only when the header has that column, keeping every row the same
    // length as the header.
    if (paths) row.push_back(WhereText(paths->Where(incident)));
    return row;
  };
  // Route changes join the list where they start.
  WriteTableRows(
      out, {false, false, true, false, false, true, false}, header, [&](const auto& take) {
        // The cursor is local to the lambda, so it starts again from the first route change on
        // each of the two passes.
        std::size_t change = 0;
        const auto listed = [&](const Incident& incident) {
          // A route change goes out before an incident only when it starts strictly earlier; one
          // starting in the same second comes after it.
          for (; change < routeChanges && paths->routeChanges[change].start < incident.start;
               ++change) {
            take(RouteChangeRow(paths->routeChanges[change], labels));
          }
          take(incidentRow(incident));
        };
        // The full list comes from ForEachSummaryIncident, which is not limited to
        // summary.incidents, while the short list walks the chosen copies.
        if (listAll) {
          ForEachSummaryIncident(summary, listed);
        } else {
          for (const Incident& incident : worst) listed(incident);
        }
        // Route changes later than the last listed incident close the list, so every route change
        // appears once.
        for (; change < routeChanges; ++change) {
          take(RouteChangeRow(paths->routeChanges[change], labels));
        }
      });
}

namespace {

// The per-location fields shared by the JSON ranking; figures that need an answer are null for a
// silent location, and loss is null when no probes were estimated.
void WriteLocationFields(JsonObject& entry, const LocationSummary& l) {
  const bool any = l.Answered();
  entry.Text("label", l.label);
  entry.Raw("seconds", Number(l.seconds));
  entry.Raw("samples", Number(l.samples));
  entry.Raw("median_ms", any ? Number(l.medianMs) : "null");
  entry.Raw("p95_ms", any ? Number(l.p95Ms) : "null");
  entry.Raw("max_ms", any ? Number(l.maxMs) : "null");
  entry.Raw("jitter_ms", any ? Fixed(l.jitterMs, 2) : "null");
  entry.Raw("drops", Number(l.drops));
  entry.Raw("drops_per_hour", Fixed(l.dropsPerHour, 3));
  entry.Raw("loss_seconds", Number(l.lossSeconds));
  entry.Raw("longest_outage_s", Number(l.longestOutageS));
  entry.Raw("stray_drops", Number(l.strayDrops));
  entry.Raw("probes_est", Fixed(l.probesEst, 1));
  entry.Raw("loss_pct", l.probesEst > 0 ? Fixed(l.lossPct, 4) : "null");
  entry.Raw("r_factor", any ? Fixed(l.rFactor, 2) : "null");
  entry.Raw("mos", any ? Fixed(l.mos, 3) : "null");
}

}  // namespace

// The same content as the text summary plus hour rows, all in one JSON object, with every incident
// listed and no worst-only cut.
void WriteSummaryJson(std::ostream& out, const TraceSummary& summary,
                      const std::vector<HourSummary>& hours, const std::string& fileName,
                      const SummaryPaths* paths) {
  std::string text;
  // Written out a part at a time: the incidents of a long noisy log add up.
  const auto flush = [&] {
    // Hands over everything built so far and empties the buffer; the JsonObject scopes keep a
    // reference to the same string and keep appending to it afterwards.
    out << text;
    text.clear();
  };
  {
    // Kept in its own block so that root's closing brace is written before the newline and the
    // last flush.
    JsonObject root(text);
    root.Text("file", fileName);
    root.Raw("from", OptionalTime(summary.first));
    root.Raw("to", OptionalTime(summary.last));
    root.Raw("runs", Number(summary.runs));
    root.Raw("covered_s", Number(summary.coveredS));
    root.Raw("gap_s", Number(summary.gapS));
    root.Raw("local_outage_s", Number(summary.localOutageS));
    root.Raw("local_outages", Number(summary.localOutages));
    root.Raw("longest_local_outage_s", Number(summary.longestLocalOutageS));
    root.Raw("skipped_lines", Number(summary.skippedLines));
    root.Raw("first_skipped_line",
             summary.firstSkippedLine ? Number(*summary.firstSkippedLine) : "null");
    if (paths) {
      root.Text("paths_file", paths->file);
      root.Raw("paths_traces", Number(paths->traces));
      root.Raw("paths_skipped_lines", Number(paths->skippedLines));
    } else {
      root.Raw("paths_file", "null");
      root.Raw("paths_traces", "null");
      root.Raw("paths_skipped_lines", "null");
    }
    if (summary.first) {
      root.Text("best", summary.locations[summary.byRank[0]].label);
    } else {
      root.Raw("best", "null");
    }
    // The locations array is written straight after its key in the same string; the index walks
    // byRank, so the entries come in rank order.
    std::string& locations = root.Key("locations");
    locations += '[';
    for (int r = 0; r < SeriesCount; ++r) {
      const LocationSummary& l = summary.locations[summary.byRank[r]];
      if (r > 0) locations += ',';
      // Each entry's closing brace is written when it goes out of scope at the end of the loop
      // body, before the next comma.
      JsonObject entry(locations);
      WriteLocationFields(entry, l);
      entry.Raw("rank", Number(static_cast<std::uint64_t>(l.rank)));
    }
    locations += ']';
    // Hour cells are written in plain location index order, not rank order, and carry the label so
    // each cell can be read on its own.
    std::string& hourList = root.Key("hours");
    hourList += '[';
    for (std::size_t h = 0; h < hours.size(); ++h) {
      const HourSummary& hour = hours[h];
      if (h > 0) hourList += ',';
      JsonObject entry(hourList);
      entry.Raw("hour", Number(static_cast<std::uint64_t>(hour.hour)));
      entry.Raw("seconds", Number(hour.seconds));
      entry.Raw("local_outage_s", Number(hour.localOutageS));
      // Nested three deep: root, hour entry, location cell; each closes in reverse order as its
      // scope ends.
      std::string& perLocation = entry.Key("locations");
      perLocation += '[';
      for (int k = 0; k < SeriesCount; ++k) {
        const LocationSummary& l = hour.locations[k];
        if (k > 0) perLocation += ',';
        JsonObject cell(perLocation);
        cell.Text("label", l.label);
        cell.Raw("seconds", Number(l.seconds));
        cell.Raw("loss_pct", l.probesEst > 0 ? Fixed(l.lossPct, 4) : "null");
        cell.Raw("p95_ms", l.Answered() ? Number(l.p95Ms) : "null");
        cell.Raw("mos", l.Answered() ? Fixed(l.mos, 3) : "null");
      }
      perLocation += ']';
    }
    hourList += ']';
    std::string& incidents = root.Key("incidents");
    incidents += '[';
    // The same merge as the text list: a cursor into the route changes advances while they start
    // before the current incident.
    const std::size_t routeChanges = paths ? paths->routeChanges.size() : 0;
    const SeriesLabels labels = LabelsOf(summary);
    std::size_t change = 0;
    bool firstEntry = true;
    // Commas are decided by a single flag, because an array entry can be a route change or an
    // incident and either may come first.
    const auto separate = [&] {
      if (!firstEntry) incidents += ',';
      firstEntry = false;
    };
    // Every incident is passed through this callback in order; nothing is collected first, so
    // memory stays bounded by the flush below.
    ForEachSummaryIncident(summary, [&](const Incident& incident) {
      for (; change < routeChanges && paths->routeChanges[change].start < incident.start;
           ++change) {
        separate();
        incidents += RouteChangeJson(paths->routeChanges[change], labels);
      }
      // Separated here, before the entry's scope opens, so the comma falls outside the object.
      separate();
      {
        JsonObject entry(incidents);
        entry.Text("kind", IncidentKindName(incident.kind));
        entry.Raw("start", QuotedTime(incident.start));
        entry.Raw("end", QuotedTime(incident.end));
        entry.Raw("duration_s", Number(static_cast<std::uint64_t>(incident.Duration())));
        std::string& names = entry.Key("locations");
        names += '[';
        bool firstName = true;
        for (const int k : incident.locations) {
          if (!firstName) names += ',';
          firstName = false;
          AppendJsonString(names, summary.locations[k].label);
        }
        names += ']';
        entry.Raw("peak_ms",
                  incident.kind == IncidentKind::LatencySpike ? Number(incident.peakMs) : "null");
        if (paths) {
          const IncidentPath path = paths->Where(incident);
          entry.Raw("path", IncidentPathJson(&path));
        } else {
          entry.Raw("path", IncidentPathJson(nullptr));
        }
      }
      // Once more than 65536 characters are pending they are written out mid-array; a flush always
      // falls between complete entries.
      if (text.size() > 1 << 16) flush();
    });
    // Route changes after the last incident end the array.
    for (; change < routeChanges; ++change) {
      separate();
      incidents += RouteChangeJson(paths->routeChanges[change], labels);
    }
    incidents += ']';
  }
  // The newline follows the root's closing brace, and the final flush writes whatever is left.
  text += '\n';
  flush();
}

// One row per clock hour of the day with all days pooled, showing either MOS or loss percent per
// location according to `figure`.
void WriteHourTable(std::ostream& out, const TraceSummary& summary,
                    const std::vector<HourSummary>& hours, const std::string& fileName,
                    HourFigure figure) {
  out << "Trace of " << fileName << "\n";
  // Returns before any use of the summary's first and last times or hours.front(), both of which
  // need data.
  if (hours.empty()) {
    out << "No data rows.\n";
    return;
  }
  out << "By clock hour, all days of " << FormatIso(*summary.first) << " to "
      << FormatIso(*summary.last) << " together: "
      << (figure == HourFigure::Mos ? "estimated call quality (MOS)" : "own loss %") << "\n\n";
  Row header = {"Hour", "Seconds"};
  std::vector<bool> right = {false, true};
  // Column headings come from the first hour's labels, so every hour's locations are assumed to be
  // in the same order.
  for (int k = 0; k < SeriesCount; ++k) {
    header.push_back(hours.front().locations[k].label);
    right.push_back(true);
  }
  header.push_back("Local outage s");
  right.push_back(true);
  WriteTable(out, right, header, hours.size(), [&](std::size_t h) -> Row {
    const HourSummary& hour = hours[h];
    char name[8];
    // Two-digit hour text, e.g. hour 7 becomes "07"; an 8-byte buffer is enough for that.
    std::snprintf(name, sizeof name, "%02d", hour.hour);
    Row row = {name, Number(hour.seconds)};
    for (const LocationSummary& l : hour.locations) {
      if (figure == HourFigure::Mos) {
        row.push_back(l.Answered() ? Fixed(l.mos, 2) : "-");
      } else {
        row.push_back(l.probesEst > 0 ? Fixed(l.lossPct, 2) : "-");
      }
    }
    row.push_back(Number(hour.localOutageS));
    return row;
  });
}

// Builds the whole text in memory, where WriteSummaryText writes to the stream as it goes.
std::string SummaryAsText(const TraceSummary& summary, const std::string& fileName,
                          TextOptions options, const SummaryPaths* paths) {
  std::ostringstream out;
  WriteSummaryText(out, summary, fileName, options, paths);
  return out.str();
}

// Builds the whole JSON in memory; the mid-way flushes land in the string stream.
std::string SummaryAsJson(const TraceSummary& summary, const std::vector<HourSummary>& hours,
                          const std::string& fileName, const SummaryPaths* paths) {
  std::ostringstream out;
  WriteSummaryJson(out, summary, hours, fileName, paths);
  return out.str();
}

}  // namespace vq::trace
