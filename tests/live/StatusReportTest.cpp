/*
 * Checks the text that BuildStatusReport builds from a labelled MeasurementBoard and a
 * documents-folder lookup. Each golden case labels a fresh board with test::LabelBoard, lets a
 * lambda write counters, and compares the whole report with its expected lines joined by CR LF. A
 * second test changes the folder between calls to show that the lookup runs on every build. It
 * also shows that an exception from the lookup reaches the caller with its type and message
 * unchanged.
 */
#include "live/StatusReport.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/live/ReportTestSupport.h"

namespace vq {
namespace {

// Puts CR LF between lines and none after the last. The check for a separator is whether the text
// so far is empty, so leading empty lines vanish: {"", "a"} joins to "a". Every case here starts
// with a label, so no line is lost.
std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\r\n") + line;
  return text;
}

// Returns the same folder on every call, with its trailing slash; the report appends the log's
// file name directly after it, as the last expected line shows.
const DocumentsPathFn AnnsDocuments = [] { return std::string("/home/ann/Documents/"); };

TEST(StatusReport, GoldenTexts) {
  // what names the case for SCOPED_TRACE, fill writes counters after labelling, and lines is the
  // expected report split at CR LF.
  const struct {
    const char* what;
    std::function<void(MeasurementBoard&)> fill;
    std::vector<std::string> lines;
  } cases[] = {
      {"a fresh board",
       [](MeasurementBoard&) {},
       {"Location Nordic-1",
        "Packets: 0 Latency avg: 0 Drop: 0",
        "",
        "Location Nordic-2",
        "Packets: 0 Latency avg: 0 Drop: 0",
        "",
        "Location CEU-5",
        "Packets: 0 Latency avg: 0 Drop: 0",
        "",
        "Location Nordic-7",
        "Packets: 0 Latency avg: 0 Drop: 0",
        "",
        "Location CEU-8",
        "Packets: 0 Latency avg: 0 Drop: 0",
        "",
        "Location CEU-9",
        "Packets: 0 Latency avg: 0 Drop: 0",
        "",
        "Location SEM-10",
        "Packets: 0 Latency avg: 0 Drop: 0",
        "",
        "",
        "Simultaneous drops: 0",
        "",
        "Trace location: ",
        "/home/ann/Documents/vq_analytics.csv"}},
      {"made-up counters",
       [](MeasurementBoard& board) {
         // The arrays are indexed by location minus one, because LocationIndex runs from 1 to
         // LocationCount.
         const int packets[] = {734, 12, 1000, 58000, 9, 10, 4096};
         const int averages[] = {42, 0, 999, 7, 100, 55, 1};
         const int drops[] = {3, 12, 0, 17, 9, 1, 4000};
         for (LocationIndex k = 1; k <= LocationCount; ++k) {
           board.PacketCount[k].store(static_cast<Counter>(packets[k - 1]));
           board.AvgLatency[k].store(averages[k - 1]);
           board.DropCount[k].store(static_cast<Counter>(drops[k - 1]));
           // LastLatency is set to 500 only to show that it never reaches the report: no expected
           // line contains it.
           board.LastLatency[k].store(500);
         }
         board.SimultaneousDrops = 12;
       },
       {"Location Nordic-1",
        "Packets: 734 Latency avg: 42 Drop: 3",
        "",
        "Location Nordic-2",
        "Packets: 12 Latency avg: 0 Drop: 12",
        "",
        "Location CEU-5",
        "Packets: 1000 Latency avg: 999 Drop: 0",
        "",
        "Location Nordic-7",
        "Packets: 58000 Latency avg: 7 Drop: 17",
        "",
        "Location CEU-8",
        "Packets: 9 Latency avg: 100 Drop: 9",
        "",
        "Location CEU-9",
        "Packets: 10 Latency avg: 55 Drop: 1",
        "",
        "Location SEM-10",
        "Packets: 4096 Latency avg: 1 Drop: 4000",
        "",
        "",
        "Simultaneous drops: 12",
        "",
        "Trace location: ",
        "/home/ann/Documents/vq_analytics.csv"}},
      {"averages of five digits and more",
       [](MeasurementBoard& board) {
         // The average is cut to five characters: 123456 prints as 12345 and 1000000 as 10000,
         // while 99999 fits whole.
         board.AvgLatency[1].store(123456);
         board.AvgLatency[2].store(99999);
         board.AvgLatency[3].store(1000000);
       },
       {"Location Nordic-1",
        "Packets: 0 Latency avg: 12345 Drop: 0",
        "",
        "Location Nordic-2",
        "Packets: 0 Latency avg: 99999 Drop: 0",
        "",
        "Location CEU-5",
        "Packets: 0 Latency avg: 10000 Drop: 0",
        "",
        "Location Nordic-7",
        "Packets: 0 Latency avg: 0 Drop: 0",
        "",
        "Location CEU-8",
        "Packets: 0 Latency avg: 0 Drop: 0",
        "",
        "Location CEU-9",
        "Packets: 0 Latency avg: 0 Drop: 0",
        "",
        "Location SEM-10",
        "Packets: 0 Latency avg: 0 Drop: 0",
        "",
        "",
        "Simultaneous drops: 0",
        "",
        "Trace location: ",
        "/home/ann/Documents/vq_analytics.csv"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every report has 26 lines: seven locations of three lines each, then an empty line, the
    // simultaneous-drops line, another empty line and the two trace-location lines.
    ASSERT_EQ(c.lines.size(), 26u);
    MeasurementBoard board;
    // Labels go on before fill runs, since the location names in the report come from the board.
    test::LabelBoard(board);
    c.fill(board);
    EXPECT_EQ(BuildStatusReport(board, AnnsDocuments), JoinCrLf(c.lines));
  }
}

TEST(StatusReport, AsksForTheDocumentsFolderEveryTimeAndPassesItsFailureOn) {
  MeasurementBoard board;
  test::LabelBoard(board);
  std::string folder = "/home/ann/Documents/";
  const DocumentsPathFn documents = [&] {
    if (folder.empty()) throw std::runtime_error("Could not determine My Documents path");
    return folder;
  };

  // Only the ending is compared: CR LF, the folder the lookup returned, then the log's file name.
  EXPECT_TRUE(
      BuildStatusReport(board, documents).ends_with("\r\n/home/ann/Documents/vq_analytics.csv"));
  folder = "/media/ann/Moved/";
  EXPECT_TRUE(
      BuildStatusReport(board, documents).ends_with("\r\n/media/ann/Moved/vq_analytics.csv"));
  // An empty folder makes the lookup throw on this call.
  folder.clear();
  try {
    BuildStatusReport(board, documents);
    // Reached only if BuildStatusReport returned normally even though the lookup threw.
    ADD_FAILURE() << "the lookup's failure was swallowed";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Could not determine My Documents path");
  }
}

}  // namespace
}  // namespace vq
