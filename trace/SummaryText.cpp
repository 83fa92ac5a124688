#include "trace/SummaryText.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace vq::trace {
namespace {

std::string Number(std::uint64_t value) {
  return std::to_string(value);
}

std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// Columns padded to their widest cell; text cells to the left, figures to the right.
class TextTable {
 public:
  explicit TextTable(std::vector<bool> rightAligned) : right_(std::move(rightAligned)) {}
  void Add(std::vector<std::string> row) { rows_.push_back(std::move(row)); }
  void AddToLast(std::string cell) { rows_.back().push_back(std::move(cell)); }
  std::string Text(const std::string& indent) const {
    std::vector<std::size_t> widths(right_.size(), 0);
    for (const auto& row : rows_) {
      for (std::size_t c = 0; c < row.size(); ++c) widths[c] = std::max(widths[c], row[c].size());
    }
    std::string text;
    for (const auto& row : rows_) {
      std::string line = indent;
      for (std::size_t c = 0; c < row.size(); ++c) {
        const std::string pad(widths[c] - row[c].size(), ' ');
        if (c > 0) line += "  ";
        line += right_[c] ? pad + row[c] : row[c] + pad;
      }
      while (!line.empty() && line.back() == ' ') line.pop_back();
      text += line + "\n";
    }
    return text;
  }

 private:
  std::vector<bool> right_;
  std::vector<std::vector<std::string>> rows_;
};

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

void AppendJsonString(std::string& out, const std::string& text) {
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  out += '"';
}

class JsonObject {
 public:
  explicit JsonObject(std::string& out) : out_(out) { out_ += '{'; }
  ~JsonObject() { out_ += '}'; }
  JsonObject(const JsonObject&) = delete;
  JsonObject& operator=(const JsonObject&) = delete;
  std::string& Key(const char* key) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += key;
    out_ += "\":";
    return out_;
  }
  void Raw(const char* key, const std::string& value) { Key(key) += value; }
  void Text(const char* key, const std::string& value) { AppendJsonString(Key(key), value); }

 private:
  std::string& out_;
  bool first_ = true;
};

std::string OptionalTime(const std::optional<LocalSeconds>& when) {
  return when ? "\"" + FormatIso(*when) + "\"" : "null";
}

}  // namespace

const char* IncidentKindName(IncidentKind kind) {
  return NamesOf(kind).json;
}

std::string SummaryAsText(const TraceSummary& summary, const std::string& fileName,
                          const SummaryPaths* paths) {
  std::string text = "Trace of " + fileName + "\n";
  if (!summary.first) {
    text += "No data rows";
    text += summary.skippedLines > 0 ? " (" + Number(summary.skippedLines) + " lines skipped)"
                                     : std::string();
    return text + ".\n";
  }
  text += FormatIso(*summary.first) + " to " + FormatIso(*summary.last) + ": " +
          Number(summary.runs) + (summary.runs == 1 ? " run, " : " runs, ") +
          Number(summary.coveredS) + " s measured, " + Number(summary.gapS) + " s not measured\n";
  text += "Local outages (your own connection): " + Number(summary.localOutages) + ", " +
          Number(summary.localOutageS) + " s\n";
  text += "Lines skipped: " + Number(summary.skippedLines);
  if (summary.firstSkippedLine) text += " (first: line " + Number(*summary.firstSkippedLine) + ")";
  text += "\n";
  if (paths) text += PathLogLine(*paths);
  text += "Best location: " + summary.locations[summary.byRank[0]].label + "\n\n";

  TextTable table({true, false, true, true, true, true, true, true, true, true, true, true});
  table.Add({"Rank", "Location", "Seconds", "Samples", "Median ms", "p95 ms", "Max ms", "Jitter ms",
             "Drops", "Drops/h", "Loss s", "Longest outage s"});
  for (const int k : summary.byRank) {
    const LocationSummary& l = summary.locations[k];
    const bool any = l.samples > 0;
    table.Add({Number(static_cast<std::uint64_t>(l.rank)), l.label, Number(l.seconds),
               Number(l.samples), any ? Number(l.medianMs) : "-", any ? Number(l.p95Ms) : "-",
               any ? Number(l.maxMs) : "-", any ? Fixed(l.jitterMs, 1) : "-", Number(l.drops),
               Fixed(l.dropsPerHour, 1), Number(l.lossSeconds), Number(l.longestOutageS)});
  }
  text += table.Text("");

  const std::size_t routeChanges = paths ? paths->routeChanges.size() : 0;
  text += "\nIncidents: " + Number(summary.incidents.size() + routeChanges) + "\n";
  if (summary.incidents.empty() && routeChanges == 0) return text;
  // Where an incident happened is known only from a path log.
  TextTable incidents({false, false, true, false, false, true, false});
  incidents.Add({"Start", "End", "Duration s", "Kind", "Locations", "Peak ms"});
  if (paths) incidents.AddToLast("Where");
  // Route changes join the list where they start.
  const SeriesLabels labels = LabelsOf(summary);
  std::size_t change = 0;
  for (std::size_t i = 0; i < summary.incidents.size(); ++i) {
    const Incident& incident = summary.incidents[i];
    for (; change < routeChanges && paths->routeChanges[change].start < incident.start; ++change) {
      incidents.Add(RouteChangeRow(paths->routeChanges[change], labels));
    }
    incidents.Add({FormatIso(incident.start), FormatIso(incident.end),
                   Number(static_cast<std::uint64_t>(incident.Duration())),
                   NamesOf(incident.kind).text, LocationNames(summary, incident),
                   incident.kind == IncidentKind::LatencySpike ? Number(incident.peakMs) : ""});
    if (paths) incidents.AddToLast(WhereText(paths->incidents[i]));
  }
  for (; change < routeChanges; ++change) {
    incidents.Add(RouteChangeRow(paths->routeChanges[change], labels));
  }
  return text + incidents.Text("");
}

std::string SummaryAsJson(const TraceSummary& summary, const std::string& fileName,
                          const SummaryPaths* paths) {
  std::string out;
  {
    JsonObject root(out);
    root.Text("file", fileName);
    root.Raw("from", OptionalTime(summary.first));
    root.Raw("to", OptionalTime(summary.last));
    root.Raw("runs", Number(summary.runs));
    root.Raw("covered_s", Number(summary.coveredS));
    root.Raw("gap_s", Number(summary.gapS));
    root.Raw("local_outage_s", Number(summary.localOutageS));
    root.Raw("local_outages", Number(summary.localOutages));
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
    std::string& locations = root.Key("locations");
    locations += '[';
    for (int r = 0; r < SeriesCount; ++r) {
      const LocationSummary& l = summary.locations[summary.byRank[r]];
      const bool any = l.samples > 0;
      if (r > 0) locations += ',';
      JsonObject entry(locations);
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
      entry.Raw("rank", Number(static_cast<std::uint64_t>(l.rank)));
    }
    locations += ']';
    std::string& incidents = root.Key("incidents");
    incidents += '[';
    const std::size_t routeChanges = paths ? paths->routeChanges.size() : 0;
    const SeriesLabels labels = LabelsOf(summary);
    std::size_t change = 0;
    for (std::size_t i = 0; i < summary.incidents.size(); ++i) {
      const Incident& incident = summary.incidents[i];
      for (; change < routeChanges && paths->routeChanges[change].start < incident.start;
           ++change) {
        if (incidents.back() != '[') incidents += ',';
        incidents += RouteChangeJson(paths->routeChanges[change], labels);
      }
      if (incidents.back() != '[') incidents += ',';
      JsonObject entry(incidents);
      entry.Text("kind", IncidentKindName(incident.kind));
      entry.Raw("start", "\"" + FormatIso(incident.start) + "\"");
      entry.Raw("end", "\"" + FormatIso(incident.end) + "\"");
      entry.Raw("duration_s", Number(static_cast<std::uint64_t>(incident.Duration())));
      std::string& names = entry.Key("locations");
      names += '[';
      for (std::size_t n = 0; n < incident.locations.size(); ++n) {
        if (n > 0) names += ',';
        AppendJsonString(names, summary.locations[incident.locations[n]].label);
      }
      names += ']';
      entry.Raw("peak_ms",
                incident.kind == IncidentKind::LatencySpike ? Number(incident.peakMs) : "null");
      entry.Raw("path", IncidentPathJson(paths ? &paths->incidents[i] : nullptr));
    }
    for (; change < routeChanges; ++change) {
      if (incidents.back() != '[') incidents += ',';
      incidents += RouteChangeJson(paths->routeChanges[change], labels);
    }
    incidents += ']';
  }
  return out + "\n";
}

}  // namespace vq::trace
