/*
 * Tests the analytics CSV log: the header's text, one row's text under several regional date and
 * time formats, and the file writes that WriteLogHeader and AppendLogRow make into the folder a
 * DocumentsPathFn returns. The file tests write into a fresh TempDir and read the file back as
 * CRLF lines, so each expectation is about the bytes on disk. A failed write must come back to the
 * caller as a std::runtime_error carrying its message, and must leave the folders as they were.
 */
#include "live/AnalyticsLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/IoError.h"
#include "tests/live/ReportTestSupport.h"
#include "tests/support/TempDir.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

// Two empty fields stand over the date and the time. The labels then come twice, because each row
// holds seven latencies followed by seven drop counts.
const std::string WorkedExampleHeader =
    ";;Location Nordic-1;Location Nordic-2;Location CEU-5;Location Nordic-7;Location CEU-8;"
    "Location CEU-9;Location SEM-10;Location Nordic-1;Location Nordic-2;Location CEU-5;"
    "Location Nordic-7;Location CEU-8;Location CEU-9;Location SEM-10";

// With ISO dates a row's date can be checked by its shape alone, whatever the day it was written.
const RegionalSettings IsoDates = RegionalSettings::FromPattern("yyyy-MM-dd", ":");
// Whether `row` is a row of a board on which no probe has completed yet, stamped with an ISO
// date: yyyy-MM-dd;hh:mm:ss and fourteen fields of 0.
bool IsFreshIsoRow(const std::string& row) {
  // In `shape`, a '9' stands for any digit and any other character must match exactly.
  // "2024-03-05" fits "9999-99-99"; "2024-3-05" is one character short and does not.
  const auto fitsShape = [](const std::string& text, const std::string& shape) {
    if (text.size() != shape.size()) return false;
    for (std::size_t i = 0; i < shape.size(); ++i) {
      const bool wantsDigit = shape[i] == '9';
      if (wantsDigit ? !std::isdigit(static_cast<unsigned char>(text[i])) : text[i] != shape[i]) {
        return false;
      }
    }
    return true;
  };
  const std::vector<std::string> fields = test::Split(row, ";");
  // Date, time and fourteen zeros make 16 fields. A date that contains ';' would split into more
  // fields and fail the check.
  if (fields.size() != 16) return false;
  if (!fitsShape(fields[0], "9999-99-99") || !fitsShape(fields[1], "99:99:99")) return false;
  return std::all_of(fields.begin() + 2, fields.end(), [](const auto& f) { return f == "0"; });
}

TEST(AnalyticsLog, HeaderNamesEveryLocationTwiceAfterTwoEmptyFields) {
  MeasurementBoard board;
  test::LabelBoard(board);
  EXPECT_EQ(LogHeaderText(board.LocationLabel), WorkedExampleHeader);
}

TEST(AnalyticsLog, RowGoldenTexts) {
  const int latencies[] = {35, 41, 0, 52, 47, 39, 60};
  const int drops[] = {0, 2, 281, 1, 0, 0, 3};
  const struct {
    const char* what;
    const char* datePattern;
    const char* timeSeparator;
    LocalDateTime when;
    bool freshBoard;
    const char* row;
  } cases[] = {
      {"day.month.year with a colon",
       "dd.MM.yyyy",
       ":",
       {2024, 3, 5, 14, 12, 9},
       false,
       "05.03.2024;14:12:09;35;41;0;52;47;39;60;0;2;281;1;0;0;3"},
      {"month/day/year",
       "M/d/yyyy",
       ":",
       {2024, 3, 5, 14, 12, 10},
       false,
       "3/5/2024;14:12:10;35;41;0;52;47;39;60;0;2;281;1;0;0;3"},
      {"a dot between the time's parts",
       "dd.MM.yyyy",
       ".",
       {2024, 3, 5, 14, 7, 9},
       false,
       "05.03.2024;14.07.09;35;41;0;52;47;39;60;0;2;281;1;0;0;3"},
      {"just after midnight",
       "dd.MM.yyyy",
       ":",
       {2024, 3, 6, 0, 0, 0},
       true,
       "06.03.2024;00:00:00;0;0;0;0;0;0;0;0;0;0;0;0;0;0"},
      {"a date with semicolons adds fields",
       "dd;MM;yyyy",
       ":",
       {2024, 3, 5, 9, 5, 3},
       true,
       "05;03;2024;09:05:03;0;0;0;0;0;0;0;0;0;0;0;0;0;0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MeasurementBoard board;
    if (!c.freshBoard) {
      // Location indices run from 1 through LocationCount, and the seven array entries are taken
      // as [k - 1].
      for (LocationIndex k = 1; k <= LocationCount; ++k) {
        board.LastLatency[k].store(latencies[k - 1]);
        board.DropCount[k].store(static_cast<Counter>(drops[k - 1]));
        // AvgLatency and PacketCount are given values that appear in none of the golden rows, so a
        // row made from them would fail.
        board.AvgLatency[k].store(999);
        board.PacketCount[k].store(5000);
      }
    }
    const RegionalSettings regional = RegionalSettings::FromPattern(c.datePattern, c.timeSeparator);
    EXPECT_EQ(LogRowText(regional.FormatShortDate(c.when), regional.FormatTime24(c.when), board),
              c.row);
  }
}

class AnalyticsLogFileTest : public ::testing::Test {
 protected:
  AnalyticsLogFileTest() { test::LabelBoard(board_); }

  fs::path Log() const { return dir_.Path() / "vq_analytics.csv"; }
  void WriteHeader() { WriteLogHeader(board_.LocationLabel, test::DocumentsIn(dir_.Path())); }
  void AppendRow() { AppendLogRow(board_, test::DocumentsIn(dir_.Path()), IsoDates); }

  test::TempDir dir_;
  MeasurementBoard board_;
};

TEST_F(AnalyticsLogFileTest, AFirstRunCreatesTheFileWithTheHeaderFirst) {
  EXPECT_EQ(AnalyticsLogPath(test::DocumentsIn(dir_.Path())), Log().string());
  // The date is taken before and after the writes, so a run that crosses midnight still matches
  // one of the two.
  const std::string today = IsoDates.FormatShortDate(LocalNow());
  WriteHeader();
  AppendRow();
  AppendRow();
  const std::string tomorrowPerhaps = IsoDates.FormatShortDate(LocalNow());

  const std::vector<std::string> lines = test::CrLfLines(test::ReadAll(Log()));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], WorkedExampleHeader);
  for (const std::string& row : {lines[1], lines[2]}) {
    EXPECT_TRUE(IsFreshIsoRow(row)) << row;
    const std::string date = row.substr(0, row.find(';'));
    EXPECT_TRUE(date == today || date == tomorrowPerhaps) << date;
  }
}

TEST_F(AnalyticsLogFileTest, AnEarlierFileIsKeptAndTheHeaderFollowsItsLastByte) {
  // The earlier text has no line end at its close. The header must follow its last byte directly,
  // with nothing added in between.
  const std::string earlier = "earlier run\r\nlast line without its end";
  std::ofstream(Log(), std::ios::binary) << earlier;
  WriteHeader();
  AppendRow();

  const std::string text = test::ReadAll(Log());
  ASSERT_TRUE(text.starts_with(earlier + WorkedExampleHeader + "\r\n")) << text;
  // After the earlier text come the header and the one row, so only the second line is checked as
  // a row.
  const std::vector<std::string> rows = test::CrLfLines(text.substr(earlier.size()));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_TRUE(IsFreshIsoRow(rows[1])) << rows[1];
}

TEST_F(AnalyticsLogFileTest, AFileRemovedDuringTheRunComesBackStartingWithARow) {
  WriteHeader();
  AppendRow();
  // With the file gone, the next append recreates it holding only a row, with no header.
  fs::remove(Log());
  AppendRow();

  const std::vector<std::string> lines = test::CrLfLines(test::ReadAll(Log()));
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(IsFreshIsoRow(lines[0])) << lines[0];
}

TEST_F(AnalyticsLogFileTest, EachWriteAsksForTheDocumentsFolderAfresh) {
  const test::TempDir moved;
  fs::path folder = dir_.Path();
  // The lambda reads `folder` by reference at each call, so changing it after the header sends the
  // row to the other folder.
  const DocumentsPathFn documents = [&] { return folder.string() + "/"; };
  WriteLogHeader(board_.LocationLabel, documents);
  folder = moved.Path();
  AppendLogRow(board_, documents, IsoDates);

  EXPECT_EQ(test::CrLfLines(test::ReadAll(Log())).size(), 1u);
  EXPECT_EQ(test::CrLfLines(test::ReadAll(moved.Path() / "vq_analytics.csv")).size(), 1u);
}

TEST_F(AnalyticsLogFileTest, FailuresReachTheCallerAndWriteNothing) {
  fs::create_directory(dir_.Path() / "taken");
  // A directory with the log's name makes opening the file fail.
  fs::create_directory(dir_.Path() / "taken" / "vq_analytics.csv");
  std::ofstream(dir_.Path() / "plain") << "";
  const struct {
    const char* what;
    DocumentsPathFn documents;
    const char* message;
  } cases[] = {
      {"documents folder unknown",
       []() -> std::string { throw std::runtime_error("Could not determine My Documents path"); },
       "Could not determine My Documents path"},
      {"documents folder missing", test::DocumentsIn(dir_.Path() / "absent"), "File not found"},
      {"documents folder is a file", test::DocumentsIn(dir_.Path() / "plain"), "Invalid filename"},
      {"log name taken by a folder", test::DocumentsIn(dir_.Path() / "taken"),
       "File access denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Both the header write and the row write are tried in every case.
    for (const bool header : {true, false}) {
      try {
        if (header) {
          WriteLogHeader(board_.LocationLabel, c.documents);
        } else {
          AppendLogRow(board_, c.documents, IsoDates);
        }
        ADD_FAILURE() << "no failure raised";
      } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), c.message);
      }
    }
  }
  // After all the failures nothing was created: the absent folder is still missing and the plain
  // file is still empty.
  EXPECT_FALSE(fs::exists(dir_.Path() / "absent"));
  EXPECT_EQ(fs::file_size(dir_.Path() / "plain"), 0u);
}

}  // namespace
}  // namespace vq
