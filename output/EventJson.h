#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "alerts/AlertEvent.h"
#include "output/AlertWords.h"
#include "trace/log/LocalTime.h"

namespace vq::output {

// One line of vq_events.jsonl, without the line end: the event's figures and the words the
// desktop was given, and whether it showed them (`notified`).
std::string EventJsonLine(const AlertEvent& event, const AlertText& text, bool notified);

// A line of the event log as read back: what the user was told and when.
struct EventEntry {
  trace::LocalSeconds time = 0;
  int utcOffsetMinutes = 0;
  std::uint64_t id = 0;
  std::string phase;                    // AlertPhaseName
  std::string kind;                     // AlertKindName
  std::optional<std::string> location;  // none: every location
  trace::LocalSeconds started = 0;
  std::optional<std::int64_t> durationS;
  bool notified = false;
  std::string summary;
  std::string body;
};

// Nothing when the line is not such an object.
std::optional<EventEntry> ParseEventLine(std::string_view line);

// Every whole line of the event log that is an event, in the file's order; the lines that
// are not are counted in `skipped`. Throws trace::LogReadError when it cannot be read.
std::vector<EventEntry> ReadEventLog(const std::string& path, std::uint64_t& skipped);

// The event log that belongs to an analytics log: the one beside it.
std::string EventLogBeside(const std::string& analyticsLogPath);

}  // namespace vq::output
