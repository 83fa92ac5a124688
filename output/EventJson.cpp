/*
 * Writes alert events as single JSON lines of the event log and reads such lines back.
 * EventJsonLine writes the fields in a fixed order through JsonWriter. ParseEventLine parses with
 * nlohmann::json without exceptions, requiring six text fields and taking the optional ones only
 * when their type matches. ReadEventLog feeds the file through ReadBlocks to EventLineReader,
 * which parses each complete line and counts the failures. EventLogBeside places the event log in
 * the analytics log's folder.
 */
#include "output/EventJson.h"

#include <cmath>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "output/VerdictWords.h"
#include "text/JsonWriter.h"
#include "trace/log/LogNames.h"
#include "trace/log/SharedLogFile.h"

namespace vq::output {
namespace {

using Json = nlohmann::json;

// Null when the key is missing or not a string; the pointer points into `object` and is valid only
// while it lives.
const std::string* TextField(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get_ptr<const std::string*>()
                                                     : nullptr;
}

// Whole lines of the event log; an unfinished last line is left for later.
struct EventLineReader {
  std::vector<EventEntry> entries;
  std::uint64_t skipped = 0;

  // Returns the bytes consumed, up to and including the last newline; anything after it is left
  // unconsumed: "a\nb" returns 2.
  std::size_t ReadLines(std::string_view bytes) {
    std::size_t used = 0;
    for (std::size_t end; (end = bytes.find('\n', used)) != std::string_view::npos;
         used = end + 1) {
      // The line is passed without its newline; a blank line does not parse as an object and is
      // counted as skipped.
      std::optional<EventEntry> entry = ParseEventLine(bytes.substr(used, end - used));
      if (entry) {
        entries.push_back(std::move(*entry));
      } else {
        ++skipped;
      }
    }
    return used;
  }
};

}  // namespace

std::string EventJsonLine(const AlertEvent& event, const AlertText& text, bool notified) {
  std::string line;
  text::JsonWriter json(line);
  json.BeginObject();
  json.Key("time").String(trace::FormatZonedIso(event.time, event.utcOffsetMinutes));
  json.Key("id").Number(event.id);
  json.Key("event").String(AlertPhaseName(event.phase));
  json.Key("kind").String(AlertKindName(event.kind));
  json.Key("location");
  // Location 0 is written as null, which ParseEventLine reads back as no location, that is every
  // location.
  event.location == 0 ? json.Null() : json.String(event.label);
  json.Key("started").String(trace::FormatZonedIso(event.started, event.utcOffsetMinutes));
  json.Key("duration_s").NumberOrNull(event.durationS);
  json.Key("loss_pct");
  // Loss is rounded to one decimal: 12.345 becomes 123.45, rounds to 123, and is written as 12.3.
  event.lossPct ? json.Fixed(std::round(*event.lossPct * 10) / 10, 1) : json.Null();
  json.Key("mos");
  event.mos ? json.Fixed(*event.mos, 2) : json.Null();
  json.Key("path");
  if (event.where) {
    const trace::PathVerdict& verdict = event.where->verdict;
    json.BeginObject();
    json.Key("verdict").String(PathVerdictName(verdict.kind));
    json.Key("hop");
    // A hop of 0 or below is written as null.
    verdict.hop > 0 ? json.Number(verdict.hop) : json.Null();
    json.Key("address").StringOrNull(verdict.address);
    json.Key("traces").Number(event.where->traces);
    json.EndObject();
  } else {
    json.Null();
  }
  json.Key("notified").Bool(notified);
  json.Key("summary").String(text.summary);
  json.Key("body").String(text.body);
  json.EndObject();
  return line;
}

std::optional<EventEntry> ParseEventLine(std::string_view line) {
  // With exceptions off, malformed text yields a discarded value, which fails the object check
  // below.
  const Json root = Json::parse(line.begin(), line.end(), nullptr, false);
  if (!root.is_object()) return std::nullopt;
  const std::string* time = TextField(root, "time");
  const std::string* started = TextField(root, "started");
  const std::string* phase = TextField(root, "event");
  const std::string* kind = TextField(root, "kind");
  const std::string* summary = TextField(root, "summary");
  const std::string* body = TextField(root, "body");
  // A line missing any of the six text fields is not an entry.
  if (!time || !started || !phase || !kind || !summary || !body) return std::nullopt;
  const auto when = trace::ParseZonedIso(*time);
  const auto since = trace::ParseZonedIso(*started);
  if (!when || !since) return std::nullopt;
  EventEntry entry;
  // Only the offset of "time" is kept; the offset in "started" is dropped.
  entry.time = when->first;
  entry.utcOffsetMinutes = when->second;
  entry.started = since->first;
  entry.phase = *phase;
  entry.kind = *kind;
  entry.summary = *summary;
  entry.body = *body;
  if (const std::string* location = TextField(root, "location")) entry.location = *location;
  // An id that is negative or fractional leaves the id at 0.
  if (const auto id = root.find("id"); id != root.end() && id->is_number_unsigned()) {
    entry.id = id->get<std::uint64_t>();
  }
  // A null or non-integer duration leaves durationS empty.
  if (const auto d = root.find("duration_s"); d != root.end() && d->is_number_integer()) {
    entry.durationS = d->get<std::int64_t>();
  }
  if (const auto n = root.find("notified"); n != root.end() && n->is_boolean()) {
    entry.notified = n->get<bool>();
  }
  return entry;
}

std::vector<EventEntry> ReadEventLog(const std::string& path, std::uint64_t& skipped) {
  trace::SharedLogFile file = trace::SharedLogFile::OpenPlain(path);
  EventLineReader reader;
  // Reads the whole file, from offset 0.
  trace::ReadBlocks(file, reader, 0);
  skipped = reader.skipped;
  return std::move(reader.entries);
}

std::string EventLogBeside(const std::string& analyticsLogPath) {
  const std::filesystem::path folder = std::filesystem::path(analyticsLogPath).parent_path();
  // A log at "/logs/a.jsonl" gives EventLogFileName inside "/logs".
  return (folder / trace::EventLogFileName).string();
}

}  // namespace vq::output
