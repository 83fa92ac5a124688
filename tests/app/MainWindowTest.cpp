/*
 * Tests the measuring window end to end against the local responders and temporary folders that
 * the MeasuringWindowTest fixture sets up. A test edits environment_ before creating the window.
 * Failures that would open a box are recorded in errors_.shown, with onOpen and holdNext acting
 * when a box opens. The tests cover ticks filling the report and CSV log, Stop and Start, and the
 * metrics file. They also cover failures at start-up and during ticks, closing by call or by
 * signal, locale changes, and failed thread creation.
 */
#include <gtest/gtest.h>
#include <pthread.h>

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QWidget>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "live/AnalyticsLog.h"
#include "tests/app/MeasuringWindow.h"
#include "toolkit/SystemCloseRequests.h"

namespace vq::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

long MsSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Whether `text` has the shape of `shape`, in which "9" stands for any digit.
bool HasShape(const std::string& text, const std::string& shape) {
  // Lengths must match. For example, "12:34" matches "99:99", but "12:3x" and "1:234" do not.
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    if (shape[i] == '9' ? !digit : text[i] != shape[i]) return false;
  }
  return true;
}

std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MainWindowTest : public MeasuringWindowTest {};

TEST_F(MainWindowTest, TicksShowTheReportAndLogTheRespondersLatencies) {
  auto window = OpenWindow();
  EXPECT_EQ(window->Memo1.Text(), "") << "the first tick comes a whole interval after start-up";

  // Waits for the header and at least three data rows.
  ASSERT_TRUE(ProcessUntil([&] { return LogLines().size() >= 4; }));
  const std::vector<std::string> report = Split(window->Memo1.Text(), "\r\n");
  ASSERT_EQ(report.size(), 26u);
  // Each location takes three report lines, the first beginning with its label. The last of the 26
  // lines is the log file path.
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    EXPECT_EQ(report[3 * (k - 1)], locations_[k - 1].label);
  }
  EXPECT_EQ(report[25], LogFile().string());

  const std::vector<std::string> log = LogLines();
  LocationArray<std::string> labels;
  for (const LocationEntry& entry : locations_) labels[entry.index] = entry.label;
  EXPECT_EQ(log[0], LogHeaderText(labels));
  // A row has 16 fields separated by ';'. row[1 + k] is location k's latency in ms and row[8 + k]
  // is its drop count. The latency may read up to 1 ms under the responder's delay and 90 ms over
  // it.
  const std::vector<std::string> row = Split(log.back(), ";");
  ASSERT_EQ(row.size(), 16u);
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    SCOPED_TRACE("location " + std::to_string(k));
    const int latency = std::stoi(row[1 + k]);
    EXPECT_GE(latency, DelayMs[k - 1] - 1);
    EXPECT_LE(latency, DelayMs[k - 1] + 90);
    EXPECT_EQ(row[8 + k], "0") << "drops";
  }
  EXPECT_TRUE(errors_.shown.empty());
}

TEST_F(MainWindowTest, StopShowsStoppingThenStartAndIgnoresAPressMeanwhile) {
  auto window = OpenWindow();
  ASSERT_TRUE(WaitForReport(*window));

  // Queued now, handled while Stop lets pending messages through before it blocks.
  std::string captionDuringStop;
  // Queued, so it runs only when events are processed, which Stop does before it blocks. The
  // caption seen then is "Stopping", and the nested press must do nothing.
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        captionDuringStop = window->Button1.Caption();
        window->Button1.Click();
      },
      Qt::QueuedConnection);
  const auto pressed = Clock::now();
  window->Button1.Click();

  EXPECT_EQ(captionDuringStop, "Stopping");
  EXPECT_EQ(window->Button1.Caption(), "Start");
  // Stop lasts at least one 150 ms pause per location.
  EXPECT_GE(MsSince(pressed), LocationCount * 150);
  EXPECT_TRUE(window->ReleaseEndedWorkers()) << "the press during Stopping started workers";

  const std::string lastReport = window->Memo1.Text();
  const std::size_t rows = LogLines().size();
  const auto received = Received();
  // For 2.5 s after Stop, the report, the log and each responder's probe count stay unchanged.
  ProcessFor(2500ms);
  EXPECT_EQ(window->Memo1.Text(), lastReport);
  EXPECT_EQ(LogLines().size(), rows);
  EXPECT_EQ(Received(), received) << "a worker still probes";
}

TEST_F(MainWindowTest, StopWithEveryServerSilentTakesOneProbeSlotAndThePauses) {
  std::vector<std::unique_ptr<IaxResponder>> silent;
  for (LocationEntry& entry : environment_.locations) {
    silent.push_back(std::make_unique<IaxResponder>(IaxResponder::Mode::Silent));
    entry.serverHost = silent.back()->Host();
  }
  auto window = OpenWindow();
  // Every worker is well inside a wait that no answer ends.
  ASSERT_TRUE(ProcessUntil([&] {
    for (const auto& responder : silent) {
      // Two probes received by every silent server show that each worker has run past its first
      // probe.
      if (responder->Received() < 2) return false;
    }
    return true;
  }));

  const auto pressed = Clock::now();
  window->Button1.Click();
  const long stopMs = MsSince(pressed);

  EXPECT_EQ(window->Button1.Caption(), "Start");
  EXPECT_TRUE(window->ReleaseEndedWorkers());
  EXPECT_GE(stopMs, LocationCount * 150);
  // One slot (1020 ms wait, 70 ms pause) and seven pauses of 150 ms come to 2.14 s; workers
  // stopped one after the other wait out the rest of a slot each, 4 to 8 s in all.
  EXPECT_LT(stopMs, 4000);
}

TEST_F(MainWindowTest, StartAfterStopContinuesTheCounters) {
  auto window = OpenWindow();
  ASSERT_TRUE(ProcessUntil([&] { return LogLines().size() >= 4; }));
  window->Button1.Click();
  ASSERT_EQ(window->Button1.Caption(), "Start");
  const std::string atStop = window->Memo1.Text();
  const auto before = ParseReport(atStop);

  const auto pressed = Clock::now();
  window->Button1.Click();
  EXPECT_EQ(window->Button1.Caption(), "Stop");
  ASSERT_TRUE(WaitForReport(*window, atStop));
  // Start schedules the first tick a full interval later, hence at least 900 ms before a new
  // report appears.
  EXPECT_GE(MsSince(pressed), 900) << "the first tick after Start comes an interval later";

  const auto after = ParseReport(window->Memo1.Text());
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    SCOPED_TRACE("location " + std::to_string(k));
    ASSERT_GT(before[k].packets, 0);
    // A cleared board would start again from about one second's worth of probes.
    EXPECT_GT(after[k].packets, before[k].packets);
    EXPECT_EQ(after[k].drops, before[k].drops);
  }
}

TEST_F(MainWindowTest, WithAMetricsFolderEveryTickPublishesTheBoardAndStopSaysSo) {
  TempDir textfile;
  environment_.metricsFolder = textfile.Path().string();
  const std::filesystem::path file = textfile.Path() / "velquor.prom";
  // The label set the metrics file gives the first location. Its drop count in the file must match
  // the report's count at Stop.
  const std::string nordic1 =
      "{location=\"Nordic-1\",host=\"" + std::string(locations_[0].serverHost) + "\"} ";
  auto window = OpenWindow();
  ASSERT_TRUE(ProcessUntil([&] { return LogLines().size() >= 3; }));
  const std::string measuring = ReadAll(file);
  EXPECT_NE(measuring.find("\nvelquor_measuring 1\n"), std::string::npos) << measuring;
  EXPECT_NE(measuring.find("velquor_probes_total" + nordic1), std::string::npos) << measuring;

  window->Button1.Click();
  ASSERT_EQ(window->Button1.Caption(), "Start");
  const std::string stopped = ReadAll(file);
  // By the time Click returns, the file already reports velquor_measuring 0 along with the final
  // counters.
  EXPECT_NE(stopped.find("\nvelquor_measuring 0\n"), std::string::npos) << stopped;
  const auto shown = ParseReport(window->Memo1.Text());
  EXPECT_NE(stopped.find("velquor_drops_total" + nordic1 + std::to_string(shown[1].drops)),
            std::string::npos)
      << stopped;
  EXPECT_TRUE(errors_.shown.empty());
}

TEST_F(MainWindowTest, UnknownDocumentsFolderStopsStartUpAndTwoPressesRecover) {
  TempDir home;
  // Without HOME, GetMyDocumentsPath throws during Show, which is the start-up failure under test.
  // XDG_CONFIG_HOME points at a folder that is never created, so later the Documents folder under
  // HOME is used.
  ScopedEnv noHome("HOME", nullptr);
  ScopedEnv config("XDG_CONFIG_HOME", (home.Path() / ".config").c_str());
  environment_.documentsPath = GetMyDocumentsPath;
  auto window = NewWindow();
  bool visibleBehindBox = true;
  // Runs as the box opens and records whether the window was already visible at that moment.
  errors_.onOpen = [&] { visibleBehindBox = window->Visible(); };

  window->Show();

  ASSERT_EQ(errors_.shown.size(), 1u);
  EXPECT_EQ(errors_.shown[0].text, "Could not determine My Documents path.");
  EXPECT_EQ(errors_.shown[0].caption, "Velquor Location Optimizer");
  EXPECT_FALSE(visibleBehindBox) << "the box comes before the window";
  EXPECT_TRUE(window->Visible());
  ProcessFor(2500ms);
  EXPECT_EQ(window->Memo1.Text(), "") << "a tick ran";
  EXPECT_EQ(window->Button1.Caption(), "Stop");
  EXPECT_EQ(Received(), decltype(Received()){}) << "a worker ran";
  EXPECT_EQ(errors_.shown.size(), 1u);

  // The first press turns the button to Start without starting anything. The second press, with
  // HOME now set, starts measuring.
  window->Button1.Click();
  EXPECT_EQ(window->Button1.Caption(), "Start");

  ScopedEnv nowHome("HOME", home.Path().c_str());
  window->Button1.Click();
  EXPECT_EQ(window->Button1.Caption(), "Stop");
  ASSERT_TRUE(WaitForReport(*window));
  const std::filesystem::path log = home.Path() / "Documents" / "vq_analytics.csv";
  EXPECT_EQ(Split(window->Memo1.Text(), "\r\n").back(), log.string());
  const std::vector<std::string> lines = ReadCrLfLines(log);
  ASSERT_FALSE(lines.empty());
  // The test takes a header line to begin with ";;". A start after the failed start-up must not
  // write one.
  EXPECT_NE(lines[0].substr(0, 2), ";;") << "only start-up writes the header";
  EXPECT_EQ(errors_.shown.size(), 1u);
}

TEST_F(MainWindowTest, TicksFailingWhileTheBoxIsOpenShowNoFurtherBoxes) {
  std::atomic<bool> failing = false;
  int lookups = 0;
  // Counts every lookup, so the test can tell that ticks go on while the box is open. Once failing
  // is set, each lookup throws the message the box must show.
  environment_.documentsPath = [&] {
    ++lookups;
    if (failing) throw std::runtime_error("Could not determine My Documents path");
    return documents_.Path().string() + "/";
  };
  auto window = OpenWindow();
  ASSERT_TRUE(WaitForReport(*window));
  const std::string lastGoodReport = window->Memo1.Text();

  int lookupsAtOpen = 0;
  // The next box stays open for 3.5 s, long enough for several ticks to fail meanwhile.
  errors_.holdNext = 3500ms;
  errors_.onOpen = [&] { lookupsAtOpen = lookups; };
  failing = true;
  ASSERT_TRUE(ProcessUntil([&] { return !errors_.shown.empty(); }));

  EXPECT_EQ(errors_.shown.size(), 1u) << "boxes piled up while the first was open";
  // At least two lookups while the box is open show that ticks kept running. The memo keeps the
  // last good report because failing ticks do not replace it.
  EXPECT_GE(lookups - lookupsAtOpen, 2) << "ticks did not go on while the box was open";
  EXPECT_EQ(window->Memo1.Text(), lastGoodReport);
  // Once the box is dismissed, the next failure is reported again.
  EXPECT_TRUE(ProcessUntil([&] { return errors_.shown.size() == 2; }, 2500ms));
  EXPECT_EQ(errors_.shown.back().text, "Could not determine My Documents path.");
  failing = false;
}

// Notes when its widget hides.
class HideWatcher final : public QObject {
 public:
  // Records the time of each Hide and passes the event on unfiltered.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Hide) hiddenAt = Clock::now();
    return QObject::eventFilter(watched, event);
  }
  Clock::time_point hiddenAt{};
};

QWidget* WindowTitled(const char* title) {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->windowTitle() == QLatin1String(title)) return widget;
  }
  return nullptr;
}

TEST_F(MainWindowTest, CloseWhileRunningHidesAtOnceAndEndsEveryWorker) {
  auto window = OpenWindow();
  ASSERT_TRUE(WaitForReport(*window));
  HideWatcher watcher;
  QWidget* widget = WindowTitled("Velquor Location Optimizer");
  ASSERT_NE(widget, nullptr);
  widget->installEventFilter(&watcher);

  const auto closing = Clock::now();
  // Close hides the window first, then waits between 1 and 2 s for the workers before returning
  // with the application terminated.
  window->Close();
  const long closeMs = MsSince(closing);

  EXPECT_FALSE(window->Visible());
  EXPECT_LT(
      std::chrono::duration_cast<std::chrono::milliseconds>(watcher.hiddenAt - closing).count(),
      200)
      << "the window stayed visible during the pause";
  EXPECT_GE(closeMs, 1000);
  EXPECT_LT(closeMs, 2000);
  EXPECT_TRUE(application_.Terminated());
  // Every worker was asked to stop and, its last probe being short, has ended.
  EXPECT_TRUE(window->ReleaseEndedWorkers());

  const std::string lastReport = window->Memo1.Text();
  const std::size_t rows = LogLines().size();
  const auto received = Received();
  ProcessFor(1500ms);
  EXPECT_EQ(window->Memo1.Text(), lastReport) << "a tick ran after close";
  EXPECT_EQ(LogLines().size(), rows);
  EXPECT_EQ(Received(), received);
  widget->removeEventFilter(&watcher);
}

TEST_F(MainWindowTest, SigtermAndSigintRunTheCloseSequenceAndLeaveTheLogWhole) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    auto window = OpenWindow();
    // Catches SIGTERM and SIGINT while it exists. The window stays visible right after raise, so
    // the handler only leaves the close for the event loop.
    const TSystemCloseRequests closeRequests(application_);
    ASSERT_TRUE(ProcessUntil([&] { return LogLines().size() >= 3; }));

    const auto signalled = Clock::now();
    std::raise(signal);
    ASSERT_TRUE(window->Visible()) << "the signal was handled inside its handler";
    ASSERT_TRUE(ProcessUntil([&] { return !window->Visible(); }));
    const long closeMs = MsSince(signalled);

    EXPECT_TRUE(application_.Terminated());
    EXPECT_GE(closeMs, 1000) << "no pause for the workers";
    EXPECT_LT(closeMs, 3000);
    EXPECT_TRUE(window->ReleaseEndedWorkers()) << "a worker was not asked to stop";
    const std::size_t rows = LogLines().size();
    ProcessFor(1500ms);
    EXPECT_EQ(LogLines().size(), rows) << "a tick ran after the close";
    // Every line still has 16 fields, so the close cut no row short.
    for (const std::string& line : LogLines()) EXPECT_EQ(Split(line, ";").size(), 16u) << line;
  }
}

TEST(SystemCloseRequestsDeathTest, ASecondSignalEndsTheProgramAtOnce) {
  // The threadsafe style runs the death statement in a freshly started copy of the test binary,
  // rather than a plain fork of this multi-threaded process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int signal : {SIGTERM, SIGINT}) {
    // The first signal only asks for a close. The second must kill the child by that same signal,
    // and _Exit(0) runs only if it did not, which fails the check.
    EXPECT_EXIT(
        {
          const TSystemCloseRequests closeRequests(TestApplication());
          std::raise(signal);
          std::raise(signal);
          std::_Exit(0);
        },
        ::testing::KilledBySignal(signal), "");
  }
}

TEST_F(MainWindowTest, NewRegionalSettingsAreReadWhenTheSystemAnnouncesThem) {
  std::string datePattern = "yyyy-MM-dd";
  // The lambda reads datePattern by reference, so a change takes effect whenever the window next
  // asks for regional settings.
  environment_.regionalSettings = [&] { return RegionalSettings::FromPattern(datePattern, ":"); };
  auto window = OpenWindow();
  const auto lastDate = [&] { return Split(LogLines().back(), ";")[0]; };
  ASSERT_TRUE(ProcessUntil([&] { return LogLines().size() >= 2; }));
  EXPECT_TRUE(HasShape(lastDate(), "9999-99-99")) << lastDate();

  datePattern = "dd.MM.yyyy";
  QEvent localeChange(QEvent::LocaleChange);
  // The LocaleChange event is what makes the window read the settings again. The next logged date
  // then has the new shape.
  QCoreApplication::sendEvent(qApp, &localeChange);
  EXPECT_TRUE(ProcessUntil([&] { return HasShape(lastDate(), "99.99.9999"); })) << lastDate();
}

// Makes every new thread ask for more stack than the system can map, so that creating a
// thread fails the way it does when the system has none left.
class ThreadsCannotBeCreated {
 public:
  ThreadsCannotBeCreated() {
    // The old default is saved so the destructor can restore it. 1 << 46 bytes is 64 TiB of stack
    // per thread.
    pthread_getattr_default_np(&saved_);
    pthread_attr_t huge;
    pthread_attr_init(&huge);
    pthread_attr_setstacksize(&huge, std::size_t{1} << 46);
    pthread_setattr_default_np(&huge);
    pthread_attr_destroy(&huge);
  }
  ~ThreadsCannotBeCreated() {
    pthread_setattr_default_np(&saved_);
    pthread_attr_destroy(&saved_);
  }
  ThreadsCannotBeCreated(const ThreadsCannotBeCreated&) = delete;
  ThreadsCannotBeCreated& operator=(const ThreadsCannotBeCreated&) = delete;

 private:
  pthread_attr_t saved_;
};

TEST_F(MainWindowTest, WorkerThatCannotBeCreatedShowsTheSystemsText) {
  auto window = NewWindow();
  {
    ThreadsCannotBeCreated noThreads;
    // The workers are started inside Show, so Show runs while new threads cannot get their stack.
    window->Show();
  }
  ASSERT_EQ(errors_.shown.size(), 1u);
  // The box shows the system's text for EAGAIN, with "Thread creation error: " before it and a
  // full stop after.
  EXPECT_EQ(errors_.shown[0].text,
            std::string("Thread creation error: ") + std::strerror(EAGAIN) + ".");
  EXPECT_EQ(window->Button1.Caption(), "Stop");
  // The tick was enabled before the workers, so it runs; no worker does.
  ASSERT_TRUE(WaitForReport(*window));
  EXPECT_EQ(Received(), decltype(Received()){});

  // Stop then Start, with threads creatable again, brings the workers up. Location 7 counting
  // packets shows that its worker runs.
  window->Button1.Click();
  window->Button1.Click();
  ASSERT_TRUE(ProcessUntil([&] { return ParseReport(window->Memo1.Text())[7].packets > 0; }));
  EXPECT_EQ(errors_.shown.size(), 1u);
}

}  // namespace
}  // namespace vq::test
