#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "loggen/LogGenerator.h"
#include "tests/support/TempDir.h"
#include "trace/Incidents.h"
#include "trace/LogReader.h"
#include "trace/SharedLogFile.h"
#include "trace/Summary.h"
#include "trace/Timeline.h"

namespace vq::test {

inline constexpr const char* Header = ";;L1;L2;L3;L4;L5;L6;L7;L1;L2;L3;L4;L5;L6;L7\r\n";

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes,
                      bool append = false) {
  std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  out << bytes;
}

// A log read from a real file, placed on the clock, its incidents found and summarised.
struct ReadLog {
  trace::LogReader reader;
  std::vector<trace::TimedBlock> timeline;
  std::vector<trace::Incident> incidents;
  trace::TraceSummary summary;

  explicit ReadLog(const std::filesystem::path& path,
                   std::optional<trace::DateOrder> preferred = std::nullopt,
                   trace::TimeRange range = {})
      : reader(preferred) {
    trace::ReadLogFile(path.string(), reader);
    Analyse(range);
  }
  void Analyse(trace::TimeRange range = {}) {
    timeline = trace::PlaceOnClock(reader.Columns());
    incidents = trace::FindIncidents(reader.Columns(), timeline);
    summary = trace::Summarize(reader.Columns(), timeline, incidents, range);
  }
  std::string First() const { return summary.first ? trace::FormatIso(*summary.first) : "-"; }
  std::string Last() const { return summary.last ? trace::FormatIso(*summary.last) : "-"; }
};

// A header label from someone who means harm (a field holds no ";"): markup, quotes, an end
// of CDATA and every byte above ASCII, as a code page would write them.
inline std::string HostileLabel() {
  std::string label = "<script>document.title='pwned'</script>\"&amp]]><!--";
  for (int b = 0x80; b <= 0xFF; ++b) label += static_cast<char>(b);
  return label;
}

inline trace::LocalSeconds At(const char* iso) {
  return *trace::ParseIso(iso);
}

}  // namespace vq::test
