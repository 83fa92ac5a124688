// The path log's name taken by something that is not a file: the measuring program writes
// nothing through it, never waits on it, says so once, and the analytics log goes on.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "live/AnalyticsLog.h"
#include "live/PathLog.h"
#include "tests/live/ReportTestSupport.h"
#include "tests/support/FileShapes.h"
#include "tests/support/TempDir.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

// A reached trace with one hop; any line the path log would write serves here.
trace::PathRecord SomeTrace() {
  trace::PathRecord record;
  record.time = *trace::ParseIso("2026-12-17T10:33:08");
  record.location = "Location CEU-5";
  record.host = "ceu-5.iax.velquor.net";
  record.address = "203.0.113.10";
  record.reached = true;
  record.hops = {{1, "203.0.113.10", {1.5}, std::nullopt}};
  return record;
}

TEST(PathLogShapes, WhatIsNoFileIsToldOnceWhileTheAnalyticsLogGoesOn) {
  const RegionalSettings isoDates = RegionalSettings::FromPattern("yyyy-MM-dd", ":");
  // Each shape runs in a fresh temporary folder with its own board and documents lookup.
  for (const test::FileShapeCase& c : test::NonPlainFileShapes()) {
    SCOPED_TRACE(c.what);
    const test::TempDir folder;
    const DocumentsPathFn documents = test::DocumentsIn(folder.Path());
    MeasurementBoard board;
    test::LabelBoard(board);
    // The header goes into the analytics log first; with the three rows that follow, the log must
    // hold four CR LF lines.
    WriteLogHeader(board.LocationLabel, documents);
    const fs::path analytics = AnalyticsLogPath(documents);
    const fs::path paths = PathLogPath(documents);
    // PlaceFileShape also receives the analytics path. The brace check below shows that no trace
    // reached the analytics log through whatever sits at the path log's name.
    test::PlaceFileShape(c.shape, paths, analytics);

    std::vector<std::string> told;
    PathLog log(documents, [&](const std::string& line) { told.push_back(line); });
    // Traces and analytics rows alternate three times. Each Append fails, but every row still
    // lands, and the failure is told only once.
    for (int second = 0; second < 3; ++second) {
      log.Append(SomeTrace());
      AppendLogRow(board, documents, isoDates);
    }
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(paths.string()), std::string::npos) << told[0];
    // A folder is reported as denied access; every other shape is reported as not a plain file.
    EXPECT_NE(told[0].find(c.shape == test::FileShape::Folder ? "File access denied"
                                                              : "Not a plain file"),
              std::string::npos)
        << told[0];
    const std::string text = test::ReadAll(analytics);
    EXPECT_EQ(text.find('{'), std::string::npos) << "a trace went into the analytics log";
    // Four lines: the header plus one row per second.
    EXPECT_EQ(test::CrLfLines(text).size(), 4u);
  }
}

}  // namespace
}  // namespace vq
