/*
 * Renders the event log as plain text for the reader. It writes a heading with the file name, then
 * each event whose time falls in the range, in the order of the vector. Each event line gives the
 * local date and time, a padded phase, the summary and a marker when the event was not notified,
 * with the body on an indented line beneath. It ends with a line when nothing was listed and a
 * count of skipped log lines.
 */
#include "output/EventsText.h"

#include <cstdio>

namespace vq::output {
namespace {

// Zero-pads every field to YYYY-MM-DD HH:MM:SS, which is 19 characters, so the 32-byte buffer
// leaves room to spare.
std::string DateAndTime(trace::LocalSeconds when) {
  const trace::CivilTime civil = trace::CivilFromLocalSeconds(when);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", civil.year, civil.month,
                civil.day, civil.hour, civil.minute, civil.second);
  return text;
}

}  // namespace

std::string EventsAsText(const std::vector<EventEntry>& entries, const std::string& file,
                         std::uint64_t skippedLines, const trace::TimeRange& range) {
  std::string text = "Events: " + file + "\n";
  std::size_t listed = 0;
  for (const EventEntry& entry : entries) {
    if (!range.Contains(entry.time)) continue;
    ++listed;
    char phase[16];
    // "%-7s" left-justifies the phase in 7 columns so short phases line up. A longer phase is not
    // cut, up to the 15 characters the buffer holds.
    std::snprintf(phase, sizeof phase, "%-7s", entry.phase.c_str());
    text += DateAndTime(entry.time) + "  " + phase + " " + entry.summary;
    if (!entry.notified) text += "  (not shown)";
    // The indent is 29 spaces: 19 for the time, plus 2, plus 7 for the phase, plus 1. That puts
    // the body directly under the summary.
    text += "\n                             " + entry.body + "\n";
  }
  if (listed == 0) text += "No events in the range.\n";
  if (skippedLines > 0) {
    // Singular only for exactly one: "1 line", "3 lines".
    text += std::to_string(skippedLines) + " line" + (skippedLines == 1 ? "" : "s") +
            " of the event log skipped (not an event).\n";
  }
  return text;
}

}  // namespace vq::output
