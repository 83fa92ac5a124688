/*
 * Writes the per-clock-hour table. It starts with a heading naming the file and the span of the
 * trace, then gives one row per hour. Each row has the hour's seconds, one column per location
 * showing either MOS or own loss %, and the local outage seconds. The location columns take their
 * labels from the first hour, so every hour is expected to list the same locations in the same
 * order.
 */
#include "output/HourTable.h"

#include <cstdio>
#include <utility>

#include "text/Numbers.h"
#include "text/TextTable.h"
#include "text/Utf8.h"

namespace vq::output {

void WriteHourTable(std::ostream& out, const trace::TraceSummary& summary,
                    const std::vector<trace::HourSummary>& hours, const std::string& fileName,
                    HourFigure figure) {
  out << "Trace of " << fileName << "\n";
  // Returning here also keeps hours.front() below from running on an empty vector. Past this point
  // summary.first and summary.last are dereferenced, so they must be set whenever there are hours.
  if (hours.empty()) {
    out << "No data rows.\n";
    return;
  }
  out << "By clock hour, all days of " << trace::FormatIso(*summary.first) << " to "
      << trace::FormatIso(*summary.last) << " together: "
      << (figure == HourFigure::Mos ? "estimated call quality (MOS)" : "own loss %") << "\n\n";
  text::TextTable::Row header = {"Hour", "Seconds"};
  std::vector<text::Align> align = {text::Align::Left, text::Align::Right};
  // One header column per series, SeriesCount in all, labelled from the first hour's locations.
  for (int k = 0; k < trace::SeriesCount; ++k) {
    header.push_back(text::TerminalText(hours.front().locations[k].label));
    align.push_back(text::Align::Right);
  }
  header.push_back("Local outage s");
  align.push_back(text::Align::Right);
  // The table is given every row through take, so the column widths can fit all of them.
  text::WriteTable(out, text::TextTable(std::move(align)), header, [&](const auto& take) {
    for (const trace::HourSummary& hour : hours) {
      char name[8];
      // "%02d" gives "07" for hour 7, which keeps the hours sorting and aligning as text.
      std::snprintf(name, sizeof name, "%02d", hour.hour);
      text::TextTable::Row row = {name, std::to_string(hour.seconds)};
      for (const trace::LocationSummary& l : hour.locations) {
        if (figure == HourFigure::Mos) {
          // "-" stands for a location with no answers, or no estimated probes, in that hour, so it
          // is not shown as a misleading 0.
          row.push_back(l.Answered() ? text::FixedText(l.mos, 2) : "-");
        } else {
          row.push_back(l.probesEst > 0 ? text::FixedText(l.lossPct, 2) : "-");
        }
      }
      row.push_back(std::to_string(hour.localOutageS));
      take(row);
    }
  });
}

}  // namespace vq::output
