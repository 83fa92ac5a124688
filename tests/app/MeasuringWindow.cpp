/*
 * Sets up each measuring test with one Pong responder per location, answering after that
 * location's delay. The built-in location table is pointed at those responders, the documents
 * folder is a temporary directory, the date pattern is fixed, and errors_ becomes the
 * application's error presenter. The helpers open windows, wait for reports and read counts back.
 */
#include "tests/app/MeasuringWindow.h"

#include <cstdio>

namespace vq::test {

MeasuringWindowTest::MeasuringWindowTest() : locations_(BuiltInLocationTable()) {
  // Responder k - 1 serves location k, an order that Received relies on.
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    responders_.push_back(std::make_unique<IaxResponder>(
        IaxResponder::Mode::Pong, std::chrono::milliseconds(DelayMs[k - 1])));
    locations_[k - 1].serverHost = responders_.back()->Host();
  }
  environment_.locations = locations_;
  // Ends with "/", as GetMyDocumentsPath does.
  environment_.documentsPath = [this] { return documents_.Path().string() + "/"; };
  environment_.regionalSettings = [] { return RegionalSettings::FromPattern("yyyy-MM-dd", ":"); };
  application_.SetTitle("Velquor Location Optimizer");
  application_.SetErrorPresenter(&errors_);
}

MeasuringWindowTest::~MeasuringWindowTest() {
  // Leaves the application with no pointer to errors_ once the fixture ends.
  application_.SetErrorPresenter(nullptr);
}

std::unique_ptr<TSDIAppForm> MeasuringWindowTest::NewWindow() {
  return std::make_unique<TSDIAppForm>(application_, environment_);
}

std::unique_ptr<TSDIAppForm> MeasuringWindowTest::OpenWindow() {
  auto window = NewWindow();
  window->Show();
  return window;
}

bool MeasuringWindowTest::WaitForReport(const TSDIAppForm& window, const std::string& previous) {
  return ProcessUntil([&] {
    const std::string text = window.Memo1.Text();
    return !text.empty() && text != previous;
  });
}

std::array<MeasuringWindowTest::ReportRow, LocationCount + 1> MeasuringWindowTest::ParseReport(
    const std::string& report) {
  std::array<ReportRow, LocationCount + 1> rows{};
  const std::vector<std::string> lines = Split(report, "\r\n");
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    const std::size_t line = static_cast<std::size_t>(3 * (k - 1) + 1);
    ReportRow row;
    if (line < lines.size() &&
        std::sscanf(lines[line].c_str(), "Packets: %ld Latency avg: %ld Drop: %ld", &row.packets,
                    &row.averageMs, &row.drops) == 3) {
      rows[k] = row;
    }
  }
  return rows;
}

std::array<int, LocationCount + 1> MeasuringWindowTest::Received() const {
  std::array<int, LocationCount + 1> received{};
  for (LocationIndex k = 1; k <= LocationCount; ++k) received[k] = responders_[k - 1]->Received();
  return received;
}

}  // namespace vq::test
