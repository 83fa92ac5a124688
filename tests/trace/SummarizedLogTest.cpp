#include "trace/SummarizedLog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "loggen/LogGenerator.h"
#include "output/SummaryJson.h"
#include "output/SummaryText.h"
#include "tests/support/TempDir.h"
#include "tests/trace/TraceTestSupport.h"
#include "trace/analysis/Summary.h"
#include "trace/log/LogReader.h"
#include "trace/log/SharedLogFile.h"
#include "trace/time/Timeline.h"

namespace vq::test {
namespace {

using trace::TimeRange;

trace::LocalSeconds At(const char* iso) {
  return *trace::ParseIso(iso);
}

// What the program writes of a summary: the text and the JSON, the incidents listed in both.
std::string Written(const trace::TraceSummary& summary,
                    const std::vector<trace::HourSummary>& hours) {
  return output::SummaryAsText(summary, "log") + output::SummaryAsJson(summary, hours, "log");
}

struct Limits {
  TimeRange range;
  std::size_t keep = trace::KeptIncidents;
  std::size_t listed = trace::WorstIncidentsListed;
};

// The summary of the whole log, read at once, as written out.
std::string WholeLogWritten(const std::filesystem::path& path,
                            std::optional<trace::DateOrder> preferred, const Limits& limits) {
  trace::LogReader reader(preferred);
  trace::ReadLogFile(path.string(), reader);
  const std::vector<trace::TimedBlock> timeline = trace::PlaceOnClock(reader.Columns());
  std::vector<trace::HourSummary> hours;
  const trace::TraceSummary summary = trace::SummarizeFile(reader.Columns(), timeline, limits.range,
                                                           limits.keep, limits.listed, {}, &hours);
  return Written(summary, hours);
}

// The summary made as the log is read in pieces of `pieceBytes`, as written out; nothing where
// it cannot stand.
std::optional<std::string> ByPiecesWritten(const std::filesystem::path& path,
                                           std::optional<trace::DateOrder> preferred,
                                           const Limits& limits, std::uint64_t pieceBytes) {
  std::vector<trace::HourSummary> hours;
  const std::optional<trace::TraceSummary> summary =
      trace::SummarizeLogFile(path.string(), preferred, limits.range, limits.keep, limits.listed,
                              &hours, {pieceBytes, nullptr});
  if (!summary) return std::nullopt;
  return Written(*summary, hours);
}

struct ShapeCase {
  const char* name;
  std::string text;
  std::optional<trace::DateOrder> preferred;
  Limits limits;
  bool stands;  // whether the summary made piece by piece stands, or the whole log is needed
};

loggen::LogRecipe TroubledDay() {
  loggen::LogRecipe recipe;
  recipe.start = At("2026-12-16T20:00:00");
  recipe.seconds = 8 * 3600;
  recipe.randomDropsPerHour = 6;
  recipe.oldDateAtMidnight = true;
  recipe.plants = loggen::ScatterPlants(recipe.seconds, 400, 7);
  recipe.plants.push_back({loggen::PlantKind::Restart, 3 * 3600});
  return recipe;
}

std::vector<ShapeCase> Shapes() {
  std::vector<ShapeCase> cases;
  const std::string troubled = loggen::LogText(TroubledDay());
  cases.push_back({"incidents over many pieces, midnight, a restart", troubled, {}, {}, true});
  cases.push_back({"a range within the log",
                   troubled,
                   {},
                   {TimeRange{At("2026-12-16T22:30:00"), At("2026-12-17T01:15:00")}},
                   true});

  // Lines torn: an overlong line spanning pieces, lines cut short, an unfinished last line.
  std::string torn = troubled;
  const std::size_t middle = torn.find('\n', torn.size() / 2) + 1;
  torn.insert(middle, std::string(100 * 1024, 'x') + "\n16.12.2026;23:\r\n;;;\n");
  torn += "17.12.2026;04:00:00;18;2";
  cases.push_back({"an overlong line across pieces, torn lines", torn, {}, {}, true});

  // Every second a spike: far more incidents than are kept, found again from the file.
  loggen::LogRecipe spiky;
  spiky.start = At("2026-12-16T09:00:00");
  spiky.seconds = 6 * 3600;
  spiky.spikeEverySeconds = 40;
  cases.push_back({"more incidents than kept", loggen::LogText(spiky), {}, {{}, 25, 5}, true});

  // Day and month read as either until the 13th of the month, well into the file: what was
  // counted before is placed otherwise at the end, so the whole log is needed.
  loggen::LogRecipe ambiguous;
  ambiguous.start = At("2026-03-11T22:00:00");
  ambiguous.seconds = 3 * 86400;
  ambiguous.datePattern = "dd/MM/yyyy";
  ambiguous.plants = {{loggen::PlantKind::Gap, 3600, 86400 - 2 * 3600},
                      {loggen::PlantKind::Gap, 86400 + 3600, 86400 - 2 * 3600},
                      {loggen::PlantKind::LocalOutage, 600, 30}};
  cases.push_back({"day and month told apart late", loggen::LogText(ambiguous), {}, {}, false});
  cases.push_back({"day and month told apart late, month first preferred",
                   loggen::LogText(ambiguous),
                   trace::DateOrder::MDY,
                   {},
                   false});

  // The clock set back: the later rows come before the earlier ones.
  loggen::LogRecipe later = TroubledDay();
  later.seconds = 3 * 3600;
  loggen::LogRecipe earlier = later;
  earlier.start = later.start - 1800;
  earlier.header = false;
  cases.push_back(
      {"the clock set back", loggen::LogText(later) + loggen::LogText(earlier), {}, {}, false});
  return cases;
}

TEST(SummarizedLogTest, PieceByPieceWritesWhatTheWholeLogWrites) {
  TempDir folder;
  const auto path = folder.Path() / "vq_analytics.csv";
  for (const ShapeCase& c : Shapes()) {
    SCOPED_TRACE(c.name);
    WriteFile(path, c.text);
    const std::string whole = WholeLogWritten(path, c.preferred, c.limits);
    // Pieces of a few hundred rows, the pieces' ring wrapping many times; and one piece.
    for (const std::uint64_t pieceBytes : {std::uint64_t{16} << 10, std::uint64_t{1} << 30}) {
      SCOPED_TRACE(pieceBytes);
      const std::optional<std::string> byPieces =
          ByPiecesWritten(path, c.preferred, c.limits, pieceBytes);
      if (pieceBytes < c.text.size()) {
        EXPECT_EQ(byPieces.has_value(), c.stands);
      }
      if (byPieces) {
        EXPECT_EQ(*byPieces, whole);
      }
    }
  }
}

// A log of over a hundred megabytes is summarized holding no more than a few megabytes of it,
// however long: the rows let go once counted.
TEST(SummarizedLogTest, ALongLogIsSummarizedInBoundedMemory) {
  TempDir folder;
  const auto path = folder.Path() / "vq_analytics.csv";
  loggen::LogRecipe recipe;
  recipe.start = At("2026-01-01T00:00:00");
  recipe.seconds = 1;
  recipe.minBytes = std::uint64_t{120} << 20;
  recipe.plants = loggen::ScatterPlants(20 * 86400, 20, 5);
  {
    std::ofstream out(path, std::ios::binary);
    loggen::WriteLog(recipe, out);
  }
  std::size_t mostHeld = 0;
  const std::optional<trace::TraceSummary> summary = trace::SummarizeLogFile(
      path.string(), std::nullopt, {}, trace::KeptIncidents, trace::WorstIncidentsListed, nullptr,
      {trace::ReadPieceBytes, &mostHeld});
  ASSERT_TRUE(summary.has_value());
  EXPECT_GT(summary->coveredS, 1'500'000u);
  EXPECT_GT(summary->incidentCount, 100u);
  // Read whole, the log's rows take about 12 MiB; read so, about 2.5 MiB at most.
  EXPECT_LT(mostHeld, std::size_t{6} << 20);
}

}  // namespace
}  // namespace vq::test
