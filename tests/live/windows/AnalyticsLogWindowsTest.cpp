/*
 * Exercises the CSV analytics log on Windows inside a temporary folder. The log path is the
 * documents folder plus vq_analytics.csv, and on a first run the header written comes before the
 * first row. Each failure cause, tried for both the header and a row, must reach the caller as a
 * std::runtime_error with a fixed message while leaving the disk as it was. One log is kept busy
 * by a second handle opened with no sharing.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "live/AnalyticsLog.h"
#include "tests/live/ReportTestSupport.h"
#include "tests/support/TempDir.h"

namespace vq {
namespace {

namespace fs = std::filesystem;

// Fixed regional settings, so the rows written do not depend on the machine's own settings.
const RegionalSettings IsoDates = RegionalSettings::FromPattern("yyyy-MM-dd", ":");

DocumentsPathFn DocumentsWithBackslash(const fs::path& folder) {
  // The folder text is built once and captured by value, so the lookup stays valid after folder
  // goes out of scope.
  return [text = folder.string() + "\\"] { return text; };
}

TEST(AnalyticsLog, AFirstRunCreatesTheFileInTheDocumentsFolderWithTheHeaderFirst) {
  const test::TempDir dir;
  MeasurementBoard board;
  test::LabelBoard(board);
  const fs::path log = dir.Path() / "vq_analytics.csv";
  EXPECT_EQ(AnalyticsLogPath(DocumentsWithBackslash(dir.Path())), log.string());
  WriteLogHeader(board.LocationLabel, DocumentsWithBackslash(dir.Path()));
  AppendLogRow(board, DocumentsWithBackslash(dir.Path()), IsoDates);
  const std::vector<std::string> lines = test::CrLfLines(test::ReadAll(log));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], LogHeaderText(board.LocationLabel));
  // A row splits into 16 fields on ';'.
  EXPECT_EQ(test::Split(lines[1], ";").size(), 16u);
}

// What the header and a row raise, and that neither writes anything, for each cause.
TEST(AnalyticsLogFailures, ReachTheCallerWithTheWindowsTextsAndWriteNothing) {
  const test::TempDir dir;
  MeasurementBoard board;
  test::LabelBoard(board);
  // A directory takes the log's name, so opening it as a file fails.
  fs::create_directories(dir.Path() / "taken" / "vq_analytics.csv");
  fs::create_directory(dir.Path() / "held");
  std::ofstream(dir.Path() / "held" / "vq_analytics.csv", std::ios::binary) << "kept\r\n";
  // Share mode 0 opens the file exclusively, so the log code cannot open it while holder stays
  // open.
  const HANDLE holder =
      CreateFileA((dir.Path() / "held" / "vq_analytics.csv").string().c_str(),
                  GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const struct {
    const char* what;
    DocumentsPathFn documents;
    const char* message;
  } cases[] = {
      {"documents folder unknown",
       []() -> std::string { throw std::runtime_error("Could not determine My Documents path"); },
       "Could not determine My Documents path"},
      {"documents folder missing", test::DocumentsIn(dir.Path() / "absent"), "Invalid filename"},
      {"log name taken by a folder", test::DocumentsIn(dir.Path() / "taken"), "File access denied"},
      {"log held open unshared by another program", test::DocumentsIn(dir.Path() / "held"),
       "I/O error 32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The header and a row are each tried against every cause.
    for (const bool header : {true, false}) {
      try {
        if (header) {
          WriteLogHeader(board.LocationLabel, c.documents);
        } else {
          AppendLogRow(board, c.documents, IsoDates);
        }
        ADD_FAILURE() << "no failure raised";
      } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), c.message);
      }
    }
  }
  // The handle is closed before the held file is read back, since with share mode 0 the read would
  // otherwise fail.
  CloseHandle(holder);
  // Neither call created the missing folder.
  EXPECT_FALSE(fs::exists(dir.Path() / "absent"));
  EXPECT_EQ(test::ReadAll(dir.Path() / "held" / "vq_analytics.csv"), "kept\r\n");
}

}  // namespace
}  // namespace vq
