// Rows written by the measuring program's own log writer, read back; and the reader's open,
// which must never make the writer's open fail.

#include <gtest/gtest.h>

#include "live/AnalyticsLog.h"
#include "measure/MeasurementBoard.h"
#include "platform/RegionalSettings.h"
#include "tests/live/ReportTestSupport.h"
#include "tests/trace/TraceTestSupport.h"

namespace vq::test {
namespace {

// Builds a labelled board whose location k reports a last latency of 10·k ms. Each log column
// therefore has a known value: board index k is series index k−1, so location 1 gives 10 and
// location 3 gives 30.
struct Board {
  MeasurementBoard board;
  Board() {
    LabelBoard(board);
    for (LocationIndex k = 1; k <= LocationCount; ++k) board.LastLatency[k].store(10 * k);
  }
};

// Each pair is a date pattern and a time separator given to the writer's regional settings. They
// include a semicolon date and an empty separator, and the reader must recover the same rows under
// every one of them.
TEST(TraceRoundTripTest, ReadsWhatTheLogWriterWritesUnderEveryDateFormat) {
  const std::pair<const char*, const char*> formats[] = {
      {"dd.MM.yyyy", ":"}, {"M/d/yy", ":"}, {"yyyy-MM-dd", "."},
      {"dd;MM;yyyy", ":"}, {"d.M.yy", ""},
  };
  for (const auto& [pattern, separator] : formats) {
    SCOPED_TRACE(pattern);
    // A fresh folder on each pass, so every log starts from its own header and holds only this
    // pass's two rows.
    TempDir folder;
    const DocumentsPathFn documents = DocumentsIn(folder.Path());
    const RegionalSettings regional = RegionalSettings::FromPattern(pattern, separator);
    Board b;
    WriteLogHeader(b.board.LocationLabel, documents);
    AppendLogRow(b.board, documents, regional);
    // This is set between the two appends, so only the second row carries 2 drops. Board location
    // 3 is series index 2, which the check below expects with k == 2.
    b.board.DropCount[3].store(2);
    AppendLogRow(b.board, documents, regional);

    const std::string path = AnalyticsLogPath(documents);
    ReadLog log(path);
    // Two appends after one header give two data rows; the header line is not counted as a row.
    ASSERT_EQ(log.reader.Columns().RowCount(), 2u);
    EXPECT_EQ(log.summary.skippedLines, 0u);
    // One header written means one run.
    EXPECT_EQ(log.summary.runs, 1u);
    for (int k = 0; k < trace::SeriesCount; ++k) {
      EXPECT_EQ(log.reader.Columns().Latency(k, 0), 10 * (k + 1));
      EXPECT_EQ(log.summary.locations[k].label, b.board.LocationLabel[k + 1]);
      EXPECT_EQ(log.summary.locations[k].drops, k == 2 ? 2u : 0u);
    }
    // Today, as the writer's clock had it: within a day of the reader's own.
    const LocalDateTime now = LocalNow();
    // This is midnight of today's local date in the reader's seconds. The first timestamp lies a
    // time of day past it, and the date may have turned between writing and reading, so less than
    // two days apart is required.
    const trace::LocalSeconds today =
        trace::DaysFromCivil(now.year, now.month, now.day) * trace::SecondsPerDay;
    ASSERT_TRUE(log.summary.first.has_value());
    EXPECT_LT(std::llabs(*log.summary.first - today), 2 * trace::SecondsPerDay);
  }
}

// The reader's shared open comes first and stays open, and the writer's appends must then neither
// throw nor fail.
TEST(TraceRoundTripTest, TheWriterAppendsWhileTheReaderHoldsTheFile) {
  TempDir folder;
  const DocumentsPathFn documents = DocumentsIn(folder.Path());
  const RegionalSettings regional = RegionalSettings::FromPattern("dd.MM.yyyy", ":");
  Board b;
  WriteLogHeader(b.board.LocationLabel, documents);
  const std::string path = AnalyticsLogPath(documents);
  // Header size, so the check below proves that the appended rows reached the file seen through
  // the held handle.
  const auto headerBytes = std::filesystem::file_size(path);

  trace::SharedLogFile held = trace::SharedLogFile::Open(path);
  EXPECT_NO_THROW(AppendLogRow(b.board, documents, regional));
  EXPECT_NO_THROW(AppendLogRow(b.board, documents, regional));
  std::string bytes(4096, '\0');
  std::size_t got = 0;
  // Reads from offset `got` until ReadAt returns 0, filling at most the 4096 bytes allotted.
  for (std::size_t n; (n = held.ReadAt(got, bytes.data() + got, bytes.size() - got)) > 0;) {
    got += n;
  }
  // Trims the unused zero bytes so the parser sees only what was read.
  bytes.resize(got);
  EXPECT_GT(bytes.size(), headerBytes);
  trace::LogReader reader;
  // Parsed from the bytes read through the held handle, not by opening the path again.
  reader.ReadLines(bytes);
  EXPECT_EQ(reader.Columns().RowCount(), 2u);
  EXPECT_EQ(reader.Columns().SkippedLines(), 0u);
}

}  // namespace
}  // namespace vq::test
