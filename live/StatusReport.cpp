/*
 * Builds the window's status text from the board: one block per location with its label and its
 * packet, average latency and drop counters, then the simultaneous drop count and the path of the
 * analytics log, all joined with CR LF.
 */
#include "live/StatusReport.h"

#include <cstdint>

#include "live/AnalyticsLog.h"
#include "live/CounterText.h"

namespace vq {
namespace {

constexpr const char* LineEnd = "\r\n";
// The average's column is five characters wide: a longer text is cut, never widened.
constexpr std::size_t AverageTextWidth = 5;

// Two lines for location k: the label, then its counters. The average's text keeps only its first
// five characters, so a seven-character text loses its last two.
std::string LocationLines(const MeasurementBoard& board, LocationIndex k) {
  std::string lines = board.LocationLabel[k];
  lines += LineEnd;
  lines += "Packets: ";
  lines += CounterText(static_cast<std::int64_t>(board.PacketCount[k].load()));
  lines += " Latency avg: ";
  lines += CounterText(board.AvgLatency[k].load()).substr(0, AverageTextWidth);
  lines += " Drop: ";
  lines += CounterText(static_cast<std::int64_t>(board.DropCount[k].load()));
  lines += LineEnd;
  return lines;
}

}  // namespace

std::string BuildStatusReport(const MeasurementBoard& board, const DocumentsPathFn& documents) {
  std::string report;
  // Each location block ends with an extra CR LF. That blank line separates it from the next
  // block, and after location 7 a second one is added.
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    report += LocationLines(board, k);
    report += LineEnd;
  }
  report += LineEnd;
  report += "Simultaneous drops: ";
  report += CounterText(board.SimultaneousDrops);
  report += LineEnd;
  report += LineEnd;
  report += "Trace location: ";
  report += LineEnd;
  report += AnalyticsLogPath(documents);
  return report;
}

}  // namespace vq
