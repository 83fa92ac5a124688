/*
 * Reads the path log, one JSON object per line, into PathTrace values. PathLogReader::ReadLines
 * takes whole lines from appended bytes and hands each to ParsePathLine. ParsePathLine checks
 * every required field and rejects the whole line when any of them is bad. Rejected lines are
 * counted, and the number of the first one is kept. ReadPathLogFile reads on from the reader's
 * offset and throws LogReplacedError when the file is now shorter than that offset.
 */
#include "trace/PathLog.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

#include "trace/SharedLogFile.h"

namespace vq::trace {
namespace {

using Json = nlohmann::json;

// No round trip of a probe that the prober waits for comes near this.
constexpr double MaxRttMs = 60000;
constexpr int MaxTtl = 255;
// Labels, names and addresses reach terminals, HTML and JSON: nothing that steers them.
constexpr std::size_t MaxTextBytes = 255;

// Bytes below 0x20 and DEL are refused, while bytes above 0x7f pass, so multi-byte UTF-8 text is
// kept; an empty text fails.
bool PlainText(const std::string& text) {
  return !text.empty() && text.size() <= MaxTextBytes &&
         std::none_of(text.begin(), text.end(), [](char c) {
           const auto byte = static_cast<unsigned char>(c);
           return byte < 0x20 || byte == 0x7f;
         });
}

// Null both for a missing or non-string key and for a string failing PlainText; callers cannot
// tell which.
const std::string* TextField(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) return nullptr;
  const auto& text = found->get_ref<const std::string&>();
  return PlainText(text) ? &text : nullptr;
}

std::optional<PathTrigger> TriggerOf(const std::string& name) {
  if (name == "schedule") return PathTrigger::Schedule;
  if (name == "location_loss") return PathTrigger::LocationLoss;
  if (name == "local_outage") return PathTrigger::LocalOutage;
  return std::nullopt;
}

// Any malformed part rejects the hop, and that in turn rejects the whole line in ParsePathLine.
std::optional<PathHop> HopOf(const Json& entry) {
  if (!entry.is_object()) return std::nullopt;
  PathHop hop;
  const auto ttl = entry.find("ttl");
  if (ttl == entry.end() || !ttl->is_number_integer()) return std::nullopt;
  const auto ttlValue = ttl->get<std::int64_t>();
  if (ttlValue < 1 || ttlValue > MaxTtl) return std::nullopt;
  hop.ttl = static_cast<int>(ttlValue);
  const auto address = entry.find("address");
  // The key must be present; a JSON null leaves hop.address empty.
  if (address == entry.end()) return std::nullopt;
  if (!address->is_null()) {
    const std::string* text = TextField(entry, "address");
    if (text == nullptr) return std::nullopt;
    hop.address = *text;
  }
  const auto rtts = entry.find("rtt_ms");
  if (rtts == entry.end() || !rtts->is_array()) return std::nullopt;
  for (const Json& rtt : *rtts) {
    // A null round trip keeps its slot as an empty value, so probe positions stay aligned.
    if (rtt.is_null()) {
      hop.rttMs.emplace_back();
      continue;
    }
    if (!rtt.is_number()) return std::nullopt;
    const double ms = rtt.get<double>();
    if (!std::isfinite(ms) || ms < 0 || ms > MaxRttMs) return std::nullopt;
    // An answer from nobody cannot be.
    if (!hop.address) return std::nullopt;
    hop.rttMs.emplace_back(ms);
  }
  return hop;
}

// Two digits at `pos`, moving on past them.
std::optional<int> TwoDigits(std::string_view text, std::size_t& pos) {
  // Both characters must be used by the number, e.g. "09" gives 9 and moves pos by 2, while "9:"
  // fails because parsing stops after one character.
  if (pos + 2 > text.size()) return std::nullopt;
  int value = 0;
  const auto [end, error] = std::from_chars(text.data() + pos, text.data() + pos + 2, value);
  if (error != std::errc() || end != text.data() + pos + 2) return std::nullopt;
  pos += 2;
  return value;
}

}  // namespace

std::optional<std::pair<LocalSeconds, int>> ParseZonedIso(std::string_view text) {
  // The date and time are the first 19 characters; what follows is a fraction and the zone.
  constexpr std::size_t LocalPart = 19;
  // At least one character must follow the 19-character local part, since a zone is required;
  // position 10 must hold the T separator.
  if (text.size() < LocalPart + 1 || text[10] != 'T') return std::nullopt;
  const std::optional<LocalSeconds> local = ParseIso(text.substr(0, LocalPart));
  if (!local) return std::nullopt;
  std::size_t pos = LocalPart;
  // An optional fraction of 1 to 9 digits after '.' or ',' is checked and then dropped; seconds
  // stay whole.
  if (text[pos] == '.' || text[pos] == ',') {
    ++pos;
    const std::size_t digits = pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
    if (pos == digits || pos - digits > 9) return std::nullopt;
  }
  if (pos == text.size()) return std::nullopt;
  // Z means offset 0 and must be the last character.
  if (text[pos] == 'Z')
    return pos + 1 == text.size() ? std::optional(std::pair(*local, 0)) : std::nullopt;
  if (text[pos] != '+' && text[pos] != '-') return std::nullopt;
  const int sign = text[pos] == '-' ? -1 : 1;
  ++pos;
  const auto hours = TwoDigits(text, pos);
  if (!hours) return std::nullopt;
  // The colon is optional: "+0530" and "+05:30" both give 330 minutes, "-08:00" gives -480; hours
  // above 14 are refused.
  if (pos < text.size() && text[pos] == ':') ++pos;
  const auto minutes = TwoDigits(text, pos);
  if (!minutes || pos != text.size() || *hours > 14 || *minutes > 59) return std::nullopt;
  return std::pair(*local, sign * (*hours * 60 + *minutes));
}

std::optional<PathTrace> ParsePathLine(std::string_view line) {
  // With exceptions off, bad JSON parses to a discarded value, which is_object rejects.
  const Json root = Json::parse(line.begin(), line.end(), nullptr, false);
  if (!root.is_object()) return std::nullopt;
  PathTrace trace;
  const std::string* time = TextField(root, "time");
  const std::string* location = TextField(root, "location");
  const std::string* host = TextField(root, "host");
  const std::string* address = TextField(root, "address");
  const std::string* trigger = TextField(root, "trigger");
  const std::string* protocol = TextField(root, "protocol");
  if (!time || !location || !host || !address || !trigger || !protocol) return std::nullopt;
  const auto when = ParseZonedIso(*time);
  const auto triggerValue = TriggerOf(*trigger);
  if (!when || !triggerValue || (*protocol != "udp" && *protocol != "icmp")) return std::nullopt;
  trace.time = when->first;
  trace.utcOffsetMinutes = when->second;
  trace.location = *location;
  trace.host = *host;
  trace.address = *address;
  trace.trigger = *triggerValue;
  trace.icmp = *protocol == "icmp";
  const auto reached = root.find("reached");
  if (reached == root.end() || !reached->is_boolean()) return std::nullopt;
  trace.reached = reached->get<bool>();
  const auto hops = root.find("hops");
  if (hops == root.end() || !hops->is_array()) return std::nullopt;
  for (const Json& entry : *hops) {
    std::optional<PathHop> hop = HopOf(entry);
    if (!hop) return std::nullopt;
    trace.hops.push_back(std::move(*hop));
  }
  // Hops are ordered by ttl; duplicate ttls are kept, in file order.
  std::stable_sort(trace.hops.begin(), trace.hops.end(),
                   [](const PathHop& x, const PathHop& y) { return x.ttl < y.ttl; });
  return trace;
}

std::size_t PathLogReader::ReadLines(std::string_view bytes) {
  std::size_t used = 0;
  while (used < bytes.size()) {
    const char* start = bytes.data() + used;
    // Only LF ends a line; a trailing CR is stripped in ReadLine.
    const void* newline = std::memchr(start, '\n', bytes.size() - used);
    if (newline == nullptr) {
      // A line too long to be a trace is dropped as it comes, never held whole.
      if (bytes.size() - used > MaxLineBytes) {
        if (!discarding_) Skip();
        discarding_ = true;
        used = bytes.size();
      }
      break;
    }
    const auto length = static_cast<std::size_t>(static_cast<const char*>(newline) - start);
    // The end of a discarded line; it was counted when discarding began.
    if (discarding_) {
      discarding_ = false;
    } else if (length > MaxLineBytes) {
      Skip();
    } else {
      ReadLine(std::string_view(start, length));
    }
    // The +1 consumes the LF; used never covers an unfinished line, which the caller passes again
    // on the next call.
    used += length + 1;
  }
  offset_ += used;
  return used;
}

void PathLogReader::ReadLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // Blank lines advance lineNumber_ but are neither traces nor skipped lines.
  if (line.find_first_not_of(" \t") == std::string_view::npos) {
    ++lineNumber_;
    return;
  }
  std::optional<PathTrace> trace = ParsePathLine(line);
  if (!trace) {
    Skip();
    return;
  }
  // Line numbers are 1-based and count blank and skipped lines too.
  trace->line = ++lineNumber_;
  traces_.push_back(std::move(*trace));
}

void PathLogReader::Skip() {
  ++lineNumber_;
  ++skippedLines_;
  if (!firstSkippedLine_) firstSkippedLine_ = lineNumber_;
}

std::uint64_t ReadPathLogFile(const std::string& path, PathLogReader& reader) {
  SharedLogFile file = SharedLogFile::Open(path);
  const std::uint64_t start = reader.Offset();
  // A file shorter than what was already read has been replaced, and the offset no longer fits it.
  if (file.Size() < start) throw LogReplacedError();
  ReadBlocks(file, reader, start);
  return reader.Offset() - start;
}

std::string PathLogBeside(const std::string& analyticsLogPath) {
  // A bare file name has an empty parent path, so the result is then just PathLogFileName,
  // relative to the working directory.
  const std::filesystem::path folder = std::filesystem::path(analyticsLogPath).parent_path();
  return (folder / PathLogFileName).string();
}

const char* PathTriggerName(PathTrigger trigger) {
  switch (trigger) {
    case PathTrigger::Schedule:
      return "schedule";
    case PathTrigger::LocationLoss:
      return "location_loss";
    case PathTrigger::LocalOutage:
      return "local_outage";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

}  // namespace vq::trace
