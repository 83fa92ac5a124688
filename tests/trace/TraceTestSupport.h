/*
 * Helpers for the trace tests. They write log bytes to real files, read a file through LogReader
 * and run the analysis chain on it, build generated-log recipes and hostile header labels, set a
 * file's modification time and compare two readers' columns field by field. ReadLog fills its
 * fields in a fixed order: read, place on the clock, find incidents, summarise. Each later step
 * uses the results of the earlier ones.
 */
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "loggen/LogGenerator.h"
#include "tests/support/TempDir.h"
#include "trace/analysis/Incidents.h"
#include "trace/analysis/Summary.h"
#include "trace/log/LogReader.h"
#include "trace/log/SharedLogFile.h"
#include "trace/time/Timeline.h"

namespace vq::test {

// The header has two empty leading fields, then the seven labels L1 to L7 twice, ending in CRLF.
inline constexpr const char* Header = ";;L1;L2;L3;L4;L5;L6;L7;L1;L2;L3;L4;L5;L6;L7\r\n";

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes,
                      bool append = false) {
  // Binary mode keeps every "\r\n" byte as written. Without append the file is truncated first.
  std::ofstream out(path, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
  out << bytes;
}

// A log read from a real file, placed on the clock, its incidents found and summarised.
struct ReadLog {
  // Declared before the other fields so that it is built first, in the constructor's initializer
  // list, with the preferred date order.
  trace::LogReader reader;
  std::vector<trace::TimedBlock> timeline;
  std::vector<trace::Incident> incidents;
  trace::TraceSummary summary;

  explicit ReadLog(const std::filesystem::path& path,
                   std::optional<trace::DateOrder> preferred = std::nullopt,
                   trace::TimeRange range = {})
      : reader(preferred) {
    trace::ReadLogFile(path.string(), reader);
    // Analysis runs only after the whole file has been read into reader.
    Analyse(range);
  }
  // Can be called again with another range. The timeline must come first because incidents need
  // it, and the summary needs both.
  void Analyse(trace::TimeRange range = {}) {
    timeline = trace::PlaceOnClock(reader.Columns());
    incidents = trace::FindIncidents(reader.Columns(), timeline);
    summary = trace::Summarize(reader.Columns(), timeline, incidents, range);
  }
  // Gives "-" when the summary has no first second, for example when nothing was read.
  std::string First() const { return summary.first ? trace::FormatIso(*summary.first) : "-"; }
  std::string Last() const { return summary.last ? trace::FormatIso(*summary.last) : "-"; }
};

// Half an hour from 2026-12-16 09:00:00 with a 12-s local outage at 09:10:00; `plants` adds
// more trouble to it.
inline loggen::LogRecipe HalfHourRecipe(std::vector<loggen::Plant> plants = {}) {
  loggen::LogRecipe recipe;
  recipe.start = *trace::ParseIso("2026-12-16T09:00:00");
  recipe.seconds = 1800;
  // The outage starts 600 s after 09:00:00, at 09:10:00, and lasts 12 s. Caller plants are
  // appended after it.
  recipe.plants = {{loggen::PlantKind::LocalOutage, 600, 12}};
  recipe.plants.insert(recipe.plants.end(), plants.begin(), plants.end());
  return recipe;
}

// A header label from someone who means harm (a field holds no ";"): markup, quotes, an end
// of CDATA and every byte above ASCII, as a code page would write them.
inline std::string HostileLabel() {
  std::string label = "<script>document.title='pwned'</script>\"&amp]]><!--";
  // Appends all 128 bytes from 0x80 to 0xFF in ascending order.
  for (int b = 0x80; b <= 0xFF; ++b) label += static_cast<char>(b);
  return label;
}

inline trace::LocalSeconds At(const char* iso) {
  // Assumes iso parses; the optional is dereferenced without a check.
  return *trace::ParseIso(iso);
}

// Gives the file the modification time `when` on this machine's local clock.
inline void SetModified(const std::filesystem::path& path, trace::LocalSeconds when) {
  const trace::CivilTime t = trace::CivilFromLocalSeconds(when);
  std::tm local{};
  local.tm_year = t.year - 1900;
  local.tm_mon = t.month - 1;
  local.tm_mday = t.day;
  local.tm_hour = t.hour;
  local.tm_min = t.minute;
  local.tm_sec = t.second;
  // -1 lets mktime work out whether daylight saving applies on that date.
  local.tm_isdst = -1;
  // mktime reads the fields as this machine's local time, so the file time matches local clock
  // readings.
  const auto system = std::chrono::system_clock::from_time_t(std::mktime(&local));
  std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(system));
}

// Every row, block, run, drop, date and skipped line the same.
inline void ExpectSameColumns(const trace::TraceColumns& a, const trace::TraceColumns& b) {
  // Sizes are asserted before each loop so that the indexing below stays in range. A failing
  // ASSERT returns only from this helper.
  ASSERT_EQ(a.RowCount(), b.RowCount());
  for (trace::RowIndex row = 0; row < a.RowCount(); ++row) {
    for (int k = 0; k < trace::SeriesCount; ++k) {
      ASSERT_EQ(a.Latency(k, row), b.Latency(k, row)) << "row " << row << " series " << k;
    }
  }
  ASSERT_EQ(a.Blocks().size(), b.Blocks().size());
  for (std::size_t i = 0; i < a.Blocks().size(); ++i) {
    const trace::Block& x = a.Blocks()[i];
    const trace::Block& y = b.Blocks()[i];
    EXPECT_EQ(x.date, y.date) << "block " << i;
    EXPECT_EQ(x.dayShift, y.dayShift) << "block " << i;
    EXPECT_EQ(x.firstSecondOfDay, y.firstSecondOfDay) << "block " << i;
    EXPECT_EQ(x.firstRow, y.firstRow) << "block " << i;
    EXPECT_EQ(x.rows, y.rows) << "block " << i;
  }
  ASSERT_EQ(a.Runs().size(), b.Runs().size());
  for (std::size_t i = 0; i < a.Runs().size(); ++i) {
    EXPECT_EQ(a.Runs()[i].firstRow, b.Runs()[i].firstRow) << "run " << i;
    EXPECT_EQ(a.Runs()[i].hasHeader, b.Runs()[i].hasHeader) << "run " << i;
    // Labels are compared by their text through each run's index, because the two readers may
    // number their label entries differently.
    EXPECT_EQ(a.Labels()[a.Runs()[i].labels], b.Labels()[b.Runs()[i].labels]) << "run " << i;
  }
  ASSERT_EQ(a.DropSeconds().size(), b.DropSeconds().size());
  for (std::size_t i = 0; i < a.DropSeconds().size(); ++i) {
    EXPECT_EQ(a.DropSeconds()[i].row, b.DropSeconds()[i].row) << "drop " << i;
    EXPECT_EQ(a.DropSeconds()[i].rise, b.DropSeconds()[i].rise) << "drop " << i;
  }
  ASSERT_EQ(a.Dates().size(), b.Dates().size());
  for (std::size_t i = 0; i < a.Dates().size(); ++i) {
    EXPECT_EQ(a.Dates()[i].text.days, b.Dates()[i].text.days) << "date " << i;
    EXPECT_EQ(a.Dates()[i].shape, b.Dates()[i].shape) << "date " << i;
  }
  ASSERT_EQ(a.Shapes().size(), b.Shapes().size());
  for (std::size_t i = 0; i < a.Shapes().size(); ++i) {
    EXPECT_EQ(a.Shapes()[i].shape, b.Shapes()[i].shape);
    EXPECT_EQ(a.Shapes()[i].possibleOrders, b.Shapes()[i].possibleOrders);
    EXPECT_EQ(a.Shapes()[i].increasing, b.Shapes()[i].increasing);
    EXPECT_EQ(a.Shapes()[i].nextDay, b.Shapes()[i].nextDay);
  }
  EXPECT_EQ(a.SkippedLines(), b.SkippedLines());
  EXPECT_EQ(a.FirstSkippedLine(), b.FirstSkippedLine());
}

}  // namespace vq::test
