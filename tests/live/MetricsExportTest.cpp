/*
 * Tests MetricsExport, which renders the board and state as metrics text and replaces a file in
 * the given folder with it on each Write. Failures go to the complaint callback once per kind:
 * failing to create the file, or failing to rename it into place. After a write has succeeded, a
 * failure that returns is told again.
 */
#include "live/MetricsExport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/live/ReportTestSupport.h"
#include "tests/support/TempDir.h"

namespace vq {
namespace {

class MetricsExportTest : public ::testing::Test {
 protected:
  MetricsExportTest() { test::LabelBoard(board_); }
  MetricsExport ExportInto(const std::filesystem::path& folder) {
    return MetricsExport(folder.string(),
                         [this](const std::string& line) { told_.push_back(line); });
  }

  test::TempDir folder_;
  MeasurementBoard board_;
  MetricsState state_{.measuring = true, .startTimeMs = 0, .version = "1.0", .alerts = {}};
  std::vector<std::string> told_;
};

TEST_F(MetricsExportTest, EachWriteReplacesTheFileWithTheBoardAsItIsNow) {
  MetricsExport metrics = ExportInto(folder_.Path());
  EXPECT_EQ(metrics.FilePath(), (folder_.Path() / "velquor.prom").string());
  // The second write must replace the first, so the file shows the probe count of 9 and equals a
  // fresh rendering.
  metrics.Write(board_, state_);
  board_.PacketCount[1].store(9);
  metrics.Write(board_, state_);
  EXPECT_EQ(test::ReadAll(folder_.Path() / "velquor.prom"), BuildMetricsText(board_, state_));
  EXPECT_TRUE(told_.empty());
}

TEST_F(MetricsExportTest, AFailureIsToldOncePerKindAndTheNextWriteTriesAgain) {
  const std::filesystem::path missing = folder_.Path() / "textfile";
  MetricsExport metrics = ExportInto(missing);
  // The folder does not exist, so creating the file fails on each of the three writes.
  for (int tick = 0; tick < 3; ++tick) metrics.Write(board_, state_);
  ASSERT_EQ(told_.size(), 1u) << "told at every tick";
  EXPECT_NE(told_[0].find((missing / "velquor.prom").string()), std::string::npos) << told_[0];
  EXPECT_NE(told_[0].find("create"), std::string::npos) << told_[0];

  // Another kind: the file's place is taken by a folder, so the rename fails.
  std::filesystem::create_directories(missing / "velquor.prom" / "inside");
  // Two writes that hit the new rename failure add just one complaint.
  metrics.Write(board_, state_);
  metrics.Write(board_, state_);
  ASSERT_EQ(told_.size(), 2u);
  EXPECT_NE(told_[1].find("rename"), std::string::npos) << told_[1];

  std::filesystem::remove_all(missing / "velquor.prom");
  // Clearing the file's place lets the write succeed, with no new complaint.
  metrics.Write(board_, state_);
  EXPECT_EQ(test::ReadAll(missing / "velquor.prom"), BuildMetricsText(board_, state_));
  EXPECT_EQ(told_.size(), 2u);

  // Once it has worked again, a failure that comes back is told again.
  std::filesystem::remove_all(missing);
  // Removing the folder again brings back the create failure, and it is told because a write
  // succeeded in between.
  metrics.Write(board_, state_);
  EXPECT_EQ(told_.size(), 3u);
}

}  // namespace
}  // namespace vq
