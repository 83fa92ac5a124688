/*
 * Tests PathLog, which appends each trace as one JSON line ended by LF to vq_paths.jsonl in the
 * folder its documents lookup returns, keeping whatever the file already held. A failed write and
 * a documents lookup that throws both go to the complaint callback. Each is told once, and told
 * again only after a later append has succeeded.
 */
#include "live/PathLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/live/ReportTestSupport.h"
#include "tests/support/TempDir.h"

namespace vq {
namespace {

// The trace has a hop with no address and round trips with gaps, so the written line must cover
// missing values.
trace::PathRecord SampleTrace() {
  trace::PathRecord record;
  record.time = *trace::ParseIso("2026-12-17T10:33:08");
  record.utcOffsetMinutes = 60;
  record.location = "Location CEU-5";
  record.host = "ceu-5.iax.velquor.net";
  record.address = "203.0.113.10";
  record.trigger = trace::PathTrigger::LocationLoss;
  record.reached = true;
  record.hops = {{1, "192.168.7.1", {0.25, 0.5, 12.346}, std::nullopt},
                 {2, std::nullopt, {std::nullopt, std::nullopt, std::nullopt}, std::nullopt},
                 {3, "203.0.113.10", {20.0, std::nullopt, 21.5}, std::nullopt}};
  return record;
}

class PathLogFileTest : public ::testing::Test {
 protected:
  PathLog LogIn(const std::filesystem::path& folder) {
    return PathLog([folder] { return (folder / "").string(); },
                   [this](const std::string& line) { told_.push_back(line); });
  }

  test::TempDir folder_;
  std::vector<std::string> told_;
};

TEST_F(PathLogFileTest, EachTraceAppendsOneLineEndedByLf) {
  PathLog log = LogIn(folder_.Path());
  const std::filesystem::path file = folder_.Path() / "vq_paths.jsonl";
  // The existing line must stay ahead of the appended ones.
  std::ofstream(file, std::ios::binary) << "{\"kept\":true}\n";
  log.Append(SampleTrace());
  trace::PathRecord second = SampleTrace();
  second.trigger = trace::PathTrigger::Schedule;
  log.Append(second);
  // Each appended line is exactly what WritePathLine returns for that record, plus one LF.
  EXPECT_EQ(test::ReadAll(file), "{\"kept\":true}\n" + trace::WritePathLine(SampleTrace()) + "\n" +
                                     trace::WritePathLine(second) + "\n");
  EXPECT_TRUE(told_.empty());
}

TEST_F(PathLogFileTest, AFailureIsToldOnceAndAgainOnlyAfterAWriteSucceeded) {
  const std::filesystem::path missing = folder_.Path() / "gone";
  PathLog log = LogIn(missing);
  // The folder is missing, so both appends fail and only the first is told.
  log.Append(SampleTrace());
  log.Append(SampleTrace());
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_NE(told_[0].find((missing / "vq_paths.jsonl").string()), std::string::npos) << told_[0];
  // Once the folder exists the third append succeeds, which lets the next failure be told again.
  std::filesystem::create_directory(missing);
  log.Append(SampleTrace());
  EXPECT_EQ(told_.size(), 1u);
  std::filesystem::remove_all(missing);
  log.Append(SampleTrace());
  EXPECT_EQ(told_.size(), 2u);
}

TEST_F(PathLogFileTest, ADocumentsLookupThatThrowsIsToldLikeAWriteThatFails) {
  // The lookup's exception must end up in the callback with its message, not escape from Append.
  PathLog log([]() -> std::string { throw std::runtime_error("no documents folder"); },
              [this](const std::string& line) { told_.push_back(line); });
  log.Append(SampleTrace());
  ASSERT_EQ(told_.size(), 1u);
  EXPECT_NE(told_[0].find("no documents folder"), std::string::npos) << told_[0];
}

}  // namespace
}  // namespace vq
