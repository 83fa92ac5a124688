/*
 * Tests the report tick. CountTickDrops reads the drop flags that workers raise, and five or more
 * flagged locations add one simultaneous drop. ReportAndLogTick builds the CR LF report, writes
 * one row to vq_analytics.csv and clears only the flags that were counted. RunReportTick runs both
 * steps in that order. When the documents lookup or the row write throws, the drop is still added
 * but the flags stay for the next tick. Workers write the board while the tick reads it, with no
 * lock.
 */
#include "live/ReportTick.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/live/ReportTestSupport.h"
#include "tests/support/TempDir.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

const RegionalSettings IsoDates = RegionalSettings::FromPattern("yyyy-MM-dd", ":");

class ReportTickTest : public ::testing::Test {
 protected:
  ReportTickTest() { test::LabelBoard(board_); }

  // Raises the drop flag of each given location, as a worker does after a drop.
  void Flag(std::initializer_list<LocationIndex> locations) {
    for (const LocationIndex k : locations) board_.DropFlag[k].store(true);
  }
  std::vector<LocationIndex> Flagged() const {
    std::vector<LocationIndex> flagged;
    // Location indices run from 1 to LocationCount.
    for (LocationIndex k = 1; k <= LocationCount; ++k) {
      if (board_.DropFlag[k].load()) flagged.push_back(k);
    }
    return flagged;
  }
  std::size_t RowsWritten() const {
    const fs::path log = dir_.Path() / "vq_analytics.csv";
    // No file means no rows yet. Otherwise every row must end in CR LF, or the test fails.
    return fs::exists(log) ? test::CrLfLines(test::ReadAll(log)).size() : 0;
  }
  std::string Tick() { return RunReportTick(board_, test::DocumentsIn(dir_.Path()), IsoDates); }

  test::TempDir dir_;
  MeasurementBoard board_;
};

TEST_F(ReportTickTest, FiveOrMoreFlaggedLocationsMakeOneSimultaneousDrop) {
  // Each case starts with no flags because the previous tick cleared them, so four flags alone
  // stay under the quorum of five.
  const struct {
    std::initializer_list<LocationIndex> flagged;
    int added;
  } cases[] = {
      {{}, 0},
      {{1, 2, 3, 4}, 0},
      {{1, 2, 3, 4, 5}, 1},
      {{3, 4, 5, 6, 7}, 1},
      {{1, 2, 3, 4, 5, 6, 7}, 1},
  };
  int expected = 0;
  std::size_t rows = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flagged.size());
    Flag(c.flagged);
    // quorum is true exactly when five or more locations were flagged.
    const CountedDrops counted = CountTickDrops(board_);
    EXPECT_EQ(counted.quorum, c.added == 1);
    const std::string report =
        ReportAndLogTick(board_, counted, test::DocumentsIn(dir_.Path()), IsoDates);
    expected += c.added;
    EXPECT_EQ(board_.SimultaneousDrops, expected);
    // The report carries the running total on its own CR LF line.
    EXPECT_NE(report.find("\r\nSimultaneous drops: " + std::to_string(expected) + "\r\n"),
              std::string::npos);
    EXPECT_TRUE(Flagged().empty());
    EXPECT_EQ(RowsWritten(), ++rows);
  }
}

TEST_F(ReportTickTest, AFlagRaisedWhileTheTickRunsWaitsForTheNextTick) {
  // The documents folder is looked up between the count and the clearing, so a drop reported
  // from inside that lookup lands exactly in the window.
  const DocumentsPathFn documents = [&, inner = test::DocumentsIn(dir_.Path())] {
    board_.DropFlag[7].store(true);
    return inner();
  };
  Flag({1, 2, 3, 4, 5});
  RunReportTick(board_, documents, IsoDates);
  EXPECT_EQ(board_.SimultaneousDrops, 1);
  // The flag raised after the count survives, because the clearing touches only flags the count
  // saw.
  EXPECT_EQ(Flagged(), std::vector<LocationIndex>{7});

  // The next tick sees that single flag, under five, so the total stays 1 and the flag is cleared.
  Tick();
  EXPECT_EQ(board_.SimultaneousDrops, 1);
  EXPECT_TRUE(Flagged().empty());
}

TEST_F(ReportTickTest, AFailedTickKeepsItsFlagsForTheNextOne) {
  const test::TempDir broken;
  // A folder where the analytics file should be makes the row write fail.
  fs::create_directory(broken.Path() / "vq_analytics.csv");
  const struct {
    const char* what;
    DocumentsPathFn documents;
  } failures[] = {
      {"the report's documents lookup fails",
       []() -> std::string { throw std::runtime_error("Could not determine My Documents path"); }},
      {"the row cannot be written", test::DocumentsIn(broken.Path())},
  };
  int expected = 0;
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.what);
    Flag({2, 3, 4, 5, 6});
    // A failing tick still adds its drop but throws before clearing, so the same five flags count
    // again on the second failing tick.
    EXPECT_THROW(RunReportTick(board_, failure.documents, IsoDates), std::runtime_error);
    EXPECT_EQ(board_.SimultaneousDrops, ++expected);
    EXPECT_EQ(Flagged(), (std::vector<LocationIndex>{2, 3, 4, 5, 6}));
    EXPECT_THROW(RunReportTick(board_, failure.documents, IsoDates), std::runtime_error);
    EXPECT_EQ(board_.SimultaneousDrops, ++expected);

    const std::size_t rowsBefore = RowsWritten();
    // A working tick counts the kept flags a third time, clears them and adds exactly one row.
    Tick();
    EXPECT_EQ(board_.SimultaneousDrops, ++expected);
    EXPECT_TRUE(Flagged().empty());
    EXPECT_EQ(RowsWritten(), rowsBefore + 1);
  }
}

// The workers write the board while the tick reads it, with no lock between them.
TEST_F(ReportTickTest, TicksReadTheBoardWhileAWorkerWritesIt) {
  std::atomic<bool> stop{false};
  std::thread worker([&] {
    // Until stopped, the worker sweeps every location. On every third latency value it records a
    // drop and raises the flag; otherwise it sets the last latency. Either way it updates the
    // average and the probe count.
    for (Milliseconds latency = 0; !stop.load(); latency = (latency + 1) % 1000) {
      for (LocationIndex k = 1; k <= LocationCount; ++k) {
        if (latency % 3 == 0) {
          Increment(board_.DropCount[k]);
          board_.DropFlag[k].store(true);
        } else {
          board_.LastLatency[k].store(latency);
        }
        board_.AvgLatency[k].store(latency);
        Increment(board_.PacketCount[k]);
      }
    }
  });
  constexpr int Ticks = 50;
  for (int tick = 0; tick < Ticks; ++tick) {
    // Each report splits into 26 CR LF pieces, whatever the board holds in the middle of a write.
    EXPECT_EQ(test::Split(Tick(), "\r\n").size(), 26u);
  }
  stop.store(true);
  worker.join();
  // Each tick adds at most one simultaneous drop, and every tick writes one row.
  EXPECT_LE(board_.SimultaneousDrops, Ticks);
  EXPECT_EQ(RowsWritten(), static_cast<std::size_t>(Ticks));
}

}  // namespace
}  // namespace vq
