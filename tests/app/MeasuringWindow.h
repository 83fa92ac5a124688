#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/SDIMAIN.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/IaxResponder.h"
#include "tests/support/TempDir.h"

namespace vq::test {

// The main window against seven loopback responders, each answering after a delay of its
// own, logging into a folder of the test's own, with the error box replaced by a recorder.
class MeasuringWindowTest : public ::testing::Test {
 protected:
  static constexpr std::array<int, LocationCount> DelayMs{20, 40, 60, 80, 100, 120, 140};

  struct ReportRow {
    long packets = -1;
    long averageMs = -1;
    long drops = -1;
  };

  MeasuringWindowTest();
  ~MeasuringWindowTest() override;

  std::unique_ptr<TSDIAppForm> NewWindow();
  // A new window, shown: its start-up sequence has run.
  std::unique_ptr<TSDIAppForm> OpenWindow();

  std::filesystem::path LogFile() const { return documents_.Path() / "vq_analytics.csv"; }
  std::vector<std::string> LogLines() const { return ReadCrLfLines(LogFile()); }
  // Waits until the window shows a report other than `previous`; false after 10 s.
  bool WaitForReport(const TSDIAppForm& window, const std::string& previous = "");
  // The probe counts, averages and drops that the report shows, by location.
  static std::array<ReportRow, LocationCount + 1> ParseReport(const std::string& report);
  // Datagrams each responder has received so far.
  std::array<int, LocationCount + 1> Received() const;

  TApplication& application_ = TestApplication();
  std::vector<std::unique_ptr<IaxResponder>> responders_;
  TempDir documents_;
  LocationTable locations_;
  AppEnvironment environment_;
  ErrorRecorder errors_;
};

}  // namespace vq::test
