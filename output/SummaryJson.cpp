/*
 * Writes the summary as JSON: the header figures, then the locations in rank order, the clock
 * hours, and an incident list with route changes merged in by start time. Output builds up in a
 * string that is flushed to the stream after an incident once it passes PartBytes, and again at
 * the end. IncidentJson encodes the strings every incident repeats just once. Without a path log
 * it assembles each incident object by hand as one string, and with one it goes through the
 * writer's calls. SummaryAsJson runs the same writer into a string.
 */
#include "output/SummaryJson.h"

#include <array>
#include <charconv>
#include <concepts>
#include <sstream>
#include <string_view>

#include "output/IncidentWords.h"
#include "output/PathJson.h"
#include "text/JsonWriter.h"
#include "text/Numbers.h"
#include "trace/paths/PathPlace.h"

namespace vq::output {
namespace {

using text::JsonWriter;
using trace::Incident;
using trace::LocationSummary;

// What the text holds before it is passed on: the incidents of a long noisy log add up.
constexpr std::size_t PartBytes = 1 << 16;

// A missing time is written as null.
void WriteTime(JsonWriter& json, const std::optional<trace::LocalSeconds>& when) {
  when ? json.String(trace::FormatIso(*when)) : json.Null();
}

void WriteLocation(JsonWriter& json, const LocationSummary& l) {
  // Without answers the latency, jitter, R and MOS figures are null rather than 0. loss_pct is
  // null when no probes were estimated.
  const bool any = l.Answered();
  json.BeginObject();
  json.Key("label").String(l.label);
  json.Key("seconds").Number(l.seconds);
  json.Key("samples").Number(l.samples);
  json.Key("median_ms");
  any ? json.Number(l.medianMs) : json.Null();
  json.Key("p95_ms");
  any ? json.Number(l.p95Ms) : json.Null();
  json.Key("max_ms");
  any ? json.Number(l.maxMs) : json.Null();
  json.Key("jitter_ms");
  any ? json.Fixed(l.jitterMs, 2) : json.Null();
  json.Key("drops").Number(l.drops);
  json.Key("drops_per_hour").Fixed(l.dropsPerHour, 3);
  json.Key("loss_seconds").Number(l.lossSeconds);
  json.Key("longest_outage_s").Number(l.longestOutageS);
  json.Key("stray_drops").Number(l.strayDrops);
  json.Key("brief_spikes").Number(l.briefSpikes);
  json.Key("probes_est").Fixed(l.probesEst, 1);
  json.Key("loss_pct");
  l.probesEst > 0 ? json.Fixed(l.lossPct, 4) : json.Null();
  json.Key("r_factor");
  any ? json.Fixed(l.rFactor, 2) : json.Null();
  json.Key("mos");
  any ? json.Fixed(l.mos, 3) : json.Null();
  json.Key("rank").Number(l.rank);
  json.EndObject();
}

// The hour's short form, with only loss, p95 and MOS per location.
void WriteHour(JsonWriter& json, const trace::HourSummary& hour) {
  json.BeginObject();
  json.Key("hour").Number(hour.hour);
  json.Key("seconds").Number(hour.seconds);
  json.Key("local_outage_s").Number(hour.localOutageS);
  json.Key("locations").BeginArray();
  for (const LocationSummary& l : hour.locations) {
    json.BeginObject();
    json.Key("label").String(l.label);
    json.Key("seconds").Number(l.seconds);
    json.Key("loss_pct");
    l.probesEst > 0 ? json.Fixed(l.lossPct, 4) : json.Null();
    json.Key("p95_ms");
    l.Answered() ? json.Number(l.p95Ms) : json.Null();
    json.Key("mos");
    l.Answered() ? json.Fixed(l.mos, 3) : json.Null();
    json.EndObject();
  }
  json.EndArray();
  json.EndObject();
}

// Writes the incidents of one summary: the texts every one repeats (the kinds, the labels,
// the day of its times) encoded once, not per incident.
class IncidentJson {
 public:
  explicit IncidentJson(const trace::TraceSummary& summary) {
    for (const trace::IncidentKind kind :
         {trace::IncidentKind::LocalOutage, trace::IncidentKind::LocationOutage,
          trace::IncidentKind::LatencySpike}) {
      // Indexed by the kind's underlying value, which must therefore lie in 0 to 2 for the
      // three-entry array.
      text::AppendJsonString(kinds_[static_cast<std::size_t>(kind)], IncidentKindName(kind));
    }
    for (std::size_t k = 0; k < labels_.size(); ++k) {
      // Reads summary.locations[k] for every k below SeriesCount, so the summary must hold that
      // many locations.
      text::AppendJsonString(labels_[k], summary.locations[k].label);
    }
  }

  void Write(JsonWriter& json, const Incident& incident, const trace::SummaryPaths* paths,
             trace::IncidentMeter* meter) {
    std::optional<trace::IncidentFigures> figures;
    // The meter runs once per incident, and its figures serve both ways of writing.
    if (meter) figures = (*meter)(incident);
    if (paths) {
      WriteWithPath(json, incident, *paths, figures);
      return;
    }
    // As WriteWithPath writes it, a null path: assembled whole, then handed on at once.
    std::string& o = object_;
    // This hand-built object must keep the same keys in the same order as WriteWithPath; a key
    // added to one belongs in the other.
    o.assign("{\"kind\":");
    o += kinds_[static_cast<std::size_t>(incident.kind)];
    o += ",\"start\":\"";
    times_.Append(o, incident.start);
    o += "\",\"end\":\"";
    times_.Append(o, incident.end);
    o += "\",\"duration_s\":";
    AppendNumber(o, incident.Duration());
    o += ",\"call_seconds_lost\":";
    o += text::FixedText(incident.callSecondsLost, 1);
    if (figures) AppendFigures(o, *figures);
    o += ",\"locations\":[";
    bool first = true;
    for (const int k : incident.locations) {
      if (!first) o += ',';
      first = false;
      // The labels already carry their quotes and escapes from the constructor.
      o += labels_[static_cast<std::size_t>(k)];
    }
    o += "],\"peak_ms\":";
    if (incident.kind == trace::IncidentKind::LatencySpike) {
      AppendNumber(o, incident.peakMs);
    } else {
      o += "null";
    }
    o += ",\"path\":null}";
    // object_ is reused, so its capacity carries over from incident to incident.
    json.Encoded(o);
  }

 private:
  // `,"loss_pct":30.12,"median_ms":25,"mos":2.10`
  static void AppendFigures(std::string& o, const trace::IncidentFigures& figures) {
    o += ",\"loss_pct\":";
    // loss_pct is null without probes and median_ms is null at 0. The MOS is always given, to two
    // decimals.
    if (figures.probes > 0) {
      text::AppendFixed(o, figures.lossPct, 2);
    } else {
      o += "null";
    }
    o += ",\"median_ms\":";
    if (figures.medianMs > 0) {
      AppendNumber(o, figures.medianMs);
    } else {
      o += "null";
    }
    o += ",\"mos\":";
    text::AppendFixed(o, figures.quality.mos, 2);
  }

  void WriteWithPath(JsonWriter& json, const Incident& incident, const trace::SummaryPaths& paths,
                     const std::optional<trace::IncidentFigures>& figures) {
    json.BeginObject();
    json.Key("kind").Encoded(kinds_[static_cast<std::size_t>(incident.kind)]);
    // Each view from Time is handed to Encoded before the next call to Time overwrites time_.
    json.Key("start").Encoded(Time(incident.start));
    json.Key("end").Encoded(Time(incident.end));
    json.Key("duration_s").Number(incident.Duration());
    json.Key("call_seconds_lost").Fixed(incident.callSecondsLost, 1);
    if (figures) {
      json.Key("loss_pct");
      figures->probes > 0 ? json.Fixed(figures->lossPct, 2) : json.Null();
      json.Key("median_ms");
      figures->medianMs > 0 ? json.Number(figures->medianMs) : json.Null();
      json.Key("mos").Fixed(figures->quality.mos, 2);
    }
    json.Key("locations").BeginArray();
    for (const int k : incident.locations) json.Encoded(labels_[static_cast<std::size_t>(k)]);
    json.EndArray();
    json.Key("peak_ms");
    incident.kind == trace::IncidentKind::LatencySpike ? json.Number(incident.peakMs) : json.Null();
    json.Key("path");
    const trace::IncidentPath path = paths.Where(incident);
    // The path is a local here and is only used inside this call.
    WriteIncidentPath(json, &path, trace::PlaceOfIncident(incident, path, *paths.history));
    json.EndObject();
  }

  template <std::integral T>
  static void AppendNumber(std::string& out, T value) {
    // 24 characters hold any 64-bit integer: at most 20 digits and a sign.
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
  }

  // The time as a JSON string; valid until the next call.
  std::string_view Time(trace::LocalSeconds t) {
    time_.assign(1, '"');
    times_.Append(time_, t);
    time_ += '"';
    return time_;
  }

  std::array<std::string, 3> kinds_;
  std::array<std::string, trace::SeriesCount> labels_;
  trace::IsoTimeWriter times_;
  std::string time_;
  std::string object_;
};

}  // namespace

void WriteSummaryJson(std::ostream& out, const trace::TraceSummary& summary,
                      const std::vector<trace::HourSummary>& hours, const std::string& fileName,
                      const trace::SummaryPaths* paths, trace::IncidentMeter* meter,
                      const trace::LocalOutageFigures* localOutages) {
  std::string text;
  // Empties only the text. The objects and arrays still open in the writer carry on into the next
  // part.
  const auto pass = [&] {
    out << text;
    text.clear();
  };
  JsonWriter json(text);
  json.BeginObject();
  json.Key("file").String(fileName);
  json.Key("from");
  WriteTime(json, summary.first);
  json.Key("to");
  WriteTime(json, summary.last);
  json.Key("runs").Number(summary.runs);
  json.Key("covered_s").Number(summary.coveredS);
  json.Key("gap_s").Number(summary.gapS);
  json.Key("local_outage_s").Number(summary.localOutageS);
  json.Key("local_outage_quorum_s").Number(summary.localOutageQuorumS);
  json.Key("local_outages").Number(summary.localOutages);
  json.Key("longest_local_outage_s").Number(summary.longestLocalOutageS);
  if (localOutages) {
    const bool any = localOutages->periods > 0;
    json.Key("local_outage_worst_loss_pct");
    any ? json.Fixed(localOutages->worstLossPct, 2) : json.Null();
    json.Key("local_outage_lowest_mos");
    any ? json.Fixed(localOutages->lowestMos, 2) : json.Null();
  }
  json.Key("skipped_lines").Number(summary.skippedLines);
  json.Key("first_skipped_line").NumberOrNull(summary.firstSkippedLine);
  if (paths) {
    json.Key("paths_file").String(paths->file);
    json.Key("paths_traces").Number(paths->traces);
    json.Key("paths_skipped_lines").Number(paths->skippedLines);
  } else {
    json.Key("paths_file").Null();
    json.Key("paths_traces").Null();
    json.Key("paths_skipped_lines").Null();
  }
  json.Key("best");
  // The top-ranked location is the best. It is null when the trace has no first time.
  summary.first ? json.String(summary.locations[summary.byRank[0]].label) : json.Null();
  json.Key("locations").BeginArray();
  for (const int k : summary.byRank) WriteLocation(json, summary.locations[k]);
  json.EndArray();
  json.Key("hours").BeginArray();
  for (const trace::HourSummary& hour : hours) WriteHour(json, hour);
  json.EndArray();

  // Route changes join the list where they start.
  json.Key("incidents").BeginArray();
  // Without paths there are no route changes, so paths is never dereferenced below.
  const std::size_t routeChanges = paths ? paths->routeChanges.size() : 0;
  const trace::SeriesLabels labels = trace::LabelsOf(summary);
  std::size_t change = 0;
  IncidentJson incidentJson(summary);
  trace::ForEachSummaryIncident(summary, [&](const Incident& incident) {
    // Changes that start strictly before the incident go first. With changes at 10 and 50 and
    // incidents at 20 and 50, the order is change 10, incident 20, incident 50, change 50.
    for (; change < routeChanges && paths->routeChanges[change].start < incident.start; ++change) {
      WriteRouteChange(json, paths->routeChanges[change], labels);
    }
    incidentJson.Write(json, incident, paths, meter);
    // Checked after each incident, so a part runs past 65536 bytes by at most one incident plus
    // the changes before it.
    if (text.size() > PartBytes) pass();
  });
  // Route changes after the last incident, or all of them when there are no incidents.
  for (; change < routeChanges; ++change) {
    WriteRouteChange(json, paths->routeChanges[change], labels);
  }
  json.EndArray();
  json.EndObject();
  // The document ends with a newline, and the last pass writes whatever is left.
  text += '\n';
  pass();
}

std::string SummaryAsJson(const trace::TraceSummary& summary,
                          const std::vector<trace::HourSummary>& hours, const std::string& fileName,
                          const trace::SummaryPaths* paths, trace::IncidentMeter* meter,
                          const trace::LocalOutageFigures* localOutages) {
  std::ostringstream out;
  WriteSummaryJson(out, summary, hours, fileName, paths, meter, localOutages);
  return out.str();
}

}  // namespace vq::output
