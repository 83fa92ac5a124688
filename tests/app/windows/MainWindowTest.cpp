/*
 * Drives the program's main window on Windows against one loopback responder, with the analytics
 * log going to a temporary folder and error boxes caught by a recorder. Every window shares one
 * process-wide application from TestApplication. Helpers pump its message queue until a condition
 * holds, so ticks, probes and close sequences all run on the test thread. The fixture installs the
 * recorder as error presenter when it is built and removes it when it is destroyed; one test
 * removes it early so the real box appears. The tests cover layout, report and log contents, Stop
 * and Start, the closing paths, a failed start-up, settings changes, keyboard focus, box
 * ownership, the documents path and the tray icon.
 */
#include <gtest/gtest.h>
#include <windows.h>
// clang-format off
#include <shellapi.h>
// clang-format on

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/GetMyDocumentsPath.h"
#include "app/SDIMAIN.h"
#include "live/AnalyticsLog.h"
#include "platform/Clock.h"
#include "platform/DocumentsFolder.h"
#include "tests/support/IaxResponder.h"
#include "tests/support/TempDir.h"
#include "toolkit/Notifier.h"
#include "toolkit/SystemCloseRequests.h"
#include "toolkit/win32/Win32Parts.h"

namespace vq::test {
namespace {

using namespace std::chrono_literals;

// Function-local statics: the application is built on the first call only, and argc and argv must
// outlive it, so they are static too. The title is set again on every call.
TApplication& TestApplication() {
  static int argc = 1;
  static char name[] = "vq_app_tests";
  static char* argv[] = {name, nullptr};
  static TApplication application(argc, argv);
  application.SetTitle("Velquor Location Optimizer");
  return application;
}

// Handles messages until `condition` holds or `deadline` has passed; returns the condition.
bool ProcessUntil(const std::function<bool()>& condition,
                  std::chrono::milliseconds deadline = 20s) {
  // The deadline is turned into nanoseconds to match MonotonicNowNs. For example, the default 20 s
  // ends 20'000'000'000 ns from now.
  const std::int64_t end = MonotonicNowNs() + deadline.count() * 1'000'000;
  // The condition is tested before any pumping, so one that already holds returns true without
  // handling a single message.
  while (!condition()) {
    if (MonotonicNowNs() > end) return false;
    TestApplication().ProcessMessages();
    // Sleeping 5 ms between rounds keeps the loop from spinning, so an event can be seen up to
    // about 5 ms late.
    SleepMs(5);
  }
  return true;
}

void ProcessFor(std::chrono::milliseconds duration) {
  // The condition never holds, so this pumps for the whole duration; the false result is thrown
  // away.
  ProcessUntil([] { return false; }, duration);
}

// Always returns at least one piece. For example, "a\r\nb\r\n" split on "\r\n" gives {"a", "b",
// ""}, and empty text gives {""}.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  std::string::size_type start = 0;
  for (auto end = text.find(separator); end != std::string::npos;
       end = text.find(separator, start)) {
    pieces.push_back(text.substr(start, end - start));
    start = end + separator.size();
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// Stands in for the modal error box, which nobody can dismiss in a test run.
class ErrorRecorder final : public ErrorPresenter {
 public:
  struct Shown {
    std::string caption;
    std::string text;
  };
  // Records the box first, then keeps handling messages for holdFor, so ticks can run inside the
  // call as they would under a modal box. With a zero hold it returns almost at once.
  void ShowError(const std::string& caption, const std::string& text) override {
    shown.push_back({caption, text});
    ProcessFor(holdFor);
  }
  std::vector<Shown> shown;
  // How long a box stays open, handling messages meanwhile as the real one does.
  std::chrono::milliseconds holdFor{0};
};

// The returned handle belongs to the form and is valid only while the form lives.
HWND WindowOf(const TForm& form) {
  return form.Native().window.get();
}
HWND WindowOf(const TControl& control) {
  return control.Native().window.get();
}

// The main window on loopback: every location probes one responder, and the log goes to a
// folder of the test's own.
class MainWindowTest : public ::testing::Test {
 protected:
  // The constructor body runs after every member exists, and the destructor body runs before any
  // is destroyed. So the shared application never points at an ErrorRecorder that does not exist.
  MainWindowTest() { TestApplication().SetErrorPresenter(&errors_); }
  ~MainWindowTest() override { TestApplication().SetErrorPresenter(nullptr); }

  // Every location probes the single responder. The documents folder ends in one backslash, the
  // same shape GetMyDocumentsPath gives. Fixed regional settings (yyyy-MM-dd with ':') give log
  // rows a known layout.
  AppEnvironment Environment() {
    AppEnvironment environment;
    for (LocationEntry& entry : environment.locations) entry.serverHost = host_;
    environment.documentsPath = [folder = documents_.Path().string() + "\\"] { return folder; };
    environment.regionalSettings = [] { return RegionalSettings::FromPattern("yyyy-MM-dd", ":"); };
    return environment;
  }
  std::unique_ptr<TSDIAppForm> OpenWindow(AppEnvironment environment) {
    auto window = std::make_unique<TSDIAppForm>(TestApplication(), std::move(environment));
    // Show runs the window's start-up sequence.
    window->Show();
    return window;
  }
  std::unique_ptr<TSDIAppForm> OpenWindow() { return OpenWindow(Environment()); }
  // Binary mode keeps "\r\n" intact for Split. pop_back drops the empty piece after the last line
  // ending. A missing file reads as "", which splits to {""} and so leaves no lines.
  std::vector<std::string> LogLines() const {
    std::ifstream in(documents_.Path() / AnalyticsLogFileName, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> lines = Split(text, "\r\n");
    lines.pop_back();
    return lines;
  }

  // Declared before host_ so that host_ is initialised from a responder that already exists;
  // swapping the two would read an unconstructed responder.
  IaxResponder responder_{IaxResponder::Mode::Pong, 20ms};
  std::string host_ = responder_.Host();
  TempDir documents_;
  ErrorRecorder errors_;
};

TEST_F(MainWindowTest, TheWindowAsDesignedAndItsControlsFollowAResize) {
  AppEnvironment environment = Environment();
  // As the failed start-up test shows, a throwing documents path opens the window with no ticks,
  // so the layout is checked while no report arrives. The recorder takes the box.
  environment.documentsPath = []() -> std::string { throw std::runtime_error("none here"); };
  auto window = OpenWindow(std::move(environment));
  const HWND form = WindowOf(*window);
  const LONG_PTR style = GetWindowLongPtrA(form, GWL_STYLE);
  EXPECT_EQ(window->Caption(), "Velquor Location Optimizer");
  EXPECT_EQ(style & WS_MAXIMIZEBOX, 0);
  EXPECT_NE(style & WS_MINIMIZEBOX, 0);
  EXPECT_NE(style & WS_THICKFRAME, 0);
  EXPECT_NE(style & WS_SYSMENU, 0);
  EXPECT_EQ(window->ClientWidth(), 671);
  EXPECT_EQ(window->ClientHeight(), 411);
  // At the designed 671 by 411 client area, the memo is two pixels wider than the client area and
  // leaves 34 pixels below it for the button row.
  EXPECT_EQ(window->Memo1.Bounds(), (TRect{0, 0, 673, 377}));
  EXPECT_EQ(window->Button1.Bounds(), (TRect{548, 383, 115, 25}));
  EXPECT_EQ(window->Button1.Caption(), "Stop");

  const LONG_PTR memo = GetWindowLongPtrA(WindowOf(window->Memo1), GWL_STYLE);
  EXPECT_NE(memo & ES_MULTILINE, 0);
  EXPECT_NE(memo & ES_WANTRETURN, 0);
  EXPECT_EQ(memo & (ES_AUTOHSCROLL | WS_HSCROLL | WS_VSCROLL), 0) << "wrapped, no scroll bars";

  // Resizing keeps the memo at width + 2 by height - 34 and places the button at left width - 123,
  // top height - 28. For 800 by 500 that gives 677 and 472; for 600 by 300 it gives 477 and 272.
  window->SetClientSize(800, 500);
  EXPECT_EQ(window->Memo1.Bounds(), (TRect{0, 0, 802, 466}));
  EXPECT_EQ(window->Button1.Bounds(), (TRect{677, 472, 115, 25}));
  window->SetClientSize(600, 300);
  EXPECT_EQ(window->Memo1.Bounds(), (TRect{0, 0, 602, 266}));
  EXPECT_EQ(window->Button1.Bounds(), (TRect{477, 272, 115, 25}));
}

TEST_F(MainWindowTest, TicksShowTheReportAndLogTheLatencies) {
  auto window = OpenWindow();
  EXPECT_TRUE(window->Visible());
  EXPECT_EQ(window->Memo1.Text(), "") << "the first tick comes a whole interval after start-up";
  // Waits for three log rows, then handles 50 ms more messages before reading the report.
  ASSERT_TRUE(ProcessUntil([&] { return LogLines().size() >= 3; }));
  ProcessFor(50ms);
  const std::vector<std::string> report = Split(window->Memo1.Text(), "\r\n");
  // The report has 26 lines: it starts with the first location's heading and ends with the full
  // path of the log file.
  ASSERT_EQ(report.size(), 26u);
  EXPECT_EQ(report[0], "Location Nordic-1");
  EXPECT_EQ(report[25], (documents_.Path() / AnalyticsLogFileName).string());

  const std::vector<std::string> log = LogLines();
  // A log row has 16 fields separated by ';'. Fields 2 to 1 + LocationCount hold each location's
  // latency, which must be at least 19 ms, just under the responder's 20 ms delay, and under 600
  // ms.
  const std::vector<std::string> row = Split(log.back(), ";");
  ASSERT_EQ(row.size(), 16u);
  for (LocationIndex k = 1; k <= LocationCount; ++k) {
    SCOPED_TRACE(k);
    EXPECT_GE(std::stoi(row[1 + k]), 19);
    EXPECT_LT(std::stoi(row[1 + k]), 600);
  }
  EXPECT_TRUE(errors_.shown.empty());
}

// Lines the memo has room for, and whether its vertical scroll bar is on screen.
int LinesInView(HWND memo) {
  // Divides the height of the memo's formatting rectangle by the line height of its font, rounding
  // down. The font is selected into the device context only to measure it; the old object is
  // restored and the context released.
  RECT text{};
  SendMessageA(memo, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
  const HDC dc = GetDC(memo);
  const HGDIOBJ old =
      SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(memo, WM_GETFONT, 0, 0)));
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(memo, dc);
  return (text.bottom - text.top) / metrics.tmHeight;
}
bool ScrollBarShown(HWND memo) {
  return (GetWindowLongPtrA(memo, GWL_STYLE) & WS_VSCROLL) != 0;
}
int FirstVisibleLine(HWND memo) {
  return static_cast<int>(SendMessageA(memo, EM_GETFIRSTVISIBLELINE, 0, 0));
}

TEST_F(MainWindowTest, TheWholeReportShowsAtTheDesignedSizeAndScrollsWhereItCannot) {
  auto window = OpenWindow();
  const HWND memo = WindowOf(window->Memo1);
  ASSERT_TRUE(ProcessUntil([&] { return !window->Memo1.Text().empty(); }));
  // EM_GETLINECOUNT counts wrapped lines as well, so it equals 26 only if no report line wrapped.
  ASSERT_EQ(SendMessageA(memo, EM_GETLINECOUNT, 0, 0), 26) << "a line wrapped";
  EXPECT_GE(LinesInView(memo), 26) << "the log path is cut off";
  EXPECT_EQ(FirstVisibleLine(memo), 0);
  EXPECT_FALSE(ScrollBarShown(memo));

  const HFONT designedFont = reinterpret_cast<HFONT>(SendMessageA(memo, WM_GETFONT, 0, 0));
  LOGFONTA large{};
  GetObjectA(designedFont, sizeof large, &large);
  // Doubling lfHeight doubles the font size whatever its sign. largeFont owns the new font and
  // must outlive its use in the memo.
  large.lfHeight *= 2;
  const UniqueFont largeFont(CreateFontIndirectA(&large));
  const struct {
    const char* what;
    int clientHeight;
    HFONT font;
  } cases[] = {
      {"a smaller window", 250, designedFont},
      {"a larger font", 411, largeFont.get()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // TRUE makes the memo redraw with the new font.
    SendMessageA(memo, WM_SETFONT, reinterpret_cast<WPARAM>(c.font), TRUE);
    window->SetClientSize(671, c.clientHeight);
    ASSERT_TRUE(ProcessUntil([&] { return ScrollBarShown(memo); }, 3s))
        << "no scroll bar although the report does not fit";

    // The user scrolls to the path; the ticks that follow leave the view there.
    SendMessageA(memo, WM_VSCROLL, SB_BOTTOM, 0);
    const int scrolledTo = FirstVisibleLine(memo);
    ASSERT_GT(scrolledTo, 0);
    for (int tick = 0; tick < 2; ++tick) {
      // Each tick replaces the memo's text; the test waits for that change, then checks that the
      // scroll position survived it.
      const std::string before = window->Memo1.Text();
      ASSERT_TRUE(ProcessUntil([&] { return window->Memo1.Text() != before; }));
      EXPECT_EQ(FirstVisibleLine(memo), scrolledTo);
      EXPECT_TRUE(ScrollBarShown(memo));
    }
  }
  // The designed font goes back in before largeFont is destroyed at the end of the test, so the
  // memo never holds a deleted font. Clicking Stop at the end ends the ticks before the window is
  // destroyed.
  SendMessageA(memo, WM_SETFONT, reinterpret_cast<WPARAM>(designedFont), TRUE);
  window->SetClientSize(671, 411);
  ASSERT_TRUE(ProcessUntil([&] { return !ScrollBarShown(memo); }, 3s));
  window->Button1.Click();
}

TEST_F(MainWindowTest, StopShowsStoppingThenStartIgnoresAPressMeanwhileAndStartResumes) {
  auto window = OpenWindow();
  ASSERT_TRUE(ProcessUntil([&] { return LogLines().size() >= 2; }));

  // Waiting in the queue, handled while Stop lets pending messages through before it blocks.
  std::vector<std::string> captionsSeen;
  // This wrapper records the caption seen by every click that gets handled, then passes the click
  // on to the real handler.
  window->Button1.OnClick = [&](TObject& sender) {
    captionsSeen.push_back(window->Button1.Caption());
    window->Button1Click(sender);
  };
  const HWND button = WindowOf(window->Button1);
  // A click is posted to the queue, then Click runs Stop directly. Stop lets pending messages
  // through, so the posted click is handled while the caption reads "Stopping" and is ignored.
  // That gives the captions {"Stop", "Stopping"} and leaves "Start".
  PostMessageA(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
               reinterpret_cast<LPARAM>(button));
  window->Button1.Click();
  EXPECT_EQ(captionsSeen, (std::vector<std::string>{"Stop", "Stopping"}));
  EXPECT_EQ(window->Button1.Caption(), "Start");
  // ReleaseEndedWorkers reports true only when every worker has ended.
  EXPECT_TRUE(window->ReleaseEndedWorkers()) << "every worker released";

  const std::size_t rowsAtStop = LogLines().size();
  const int probesAtStop = responder_.Received();
  // For 1.5 s while stopped, neither a log row nor a datagram may appear.
  ProcessFor(1500ms);
  EXPECT_EQ(LogLines().size(), rowsAtStop) << "no tick while stopped";
  EXPECT_EQ(responder_.Received(), probesAtStop) << "no probe while stopped";

  // A second click restarts: the caption returns to "Stop", and rows and probes resume.
  window->Button1.Click();
  EXPECT_EQ(window->Button1.Caption(), "Stop");
  ASSERT_TRUE(ProcessUntil([&] { return LogLines().size() > rowsAtStop; }));
  EXPECT_GT(responder_.Received(), probesAtStop);
  EXPECT_TRUE(errors_.shown.empty());
}

TEST_F(MainWindowTest, StopWithEveryServerSilentTakesOneProbeSlotAndThePauses) {
  // Only one responder can listen here at a time; answers long after every wait has run
  // out leave it as good as silent.
  responder_.SetDelay(30s);
  auto window = OpenWindow();
  // Every worker is well inside a wait that no answer ends.
  ASSERT_TRUE(ProcessUntil([&] { return responder_.Received() >= 2 * LocationCount; }));

  const std::int64_t start = MonotonicNowNs();
  window->Button1.Click();
  // Converts the elapsed nanoseconds to milliseconds. The lower bound below is LocationCount times
  // 150 ms, which is 1050 ms for seven locations.
  const std::int64_t stopMs = (MonotonicNowNs() - start) / 1'000'000;

  EXPECT_EQ(window->Button1.Caption(), "Start");
  EXPECT_TRUE(window->ReleaseEndedWorkers());
  EXPECT_GE(stopMs, LocationCount * 150);
  // One slot (1020 ms wait, 70 ms pause) and seven pauses of 150 ms come to 2.14 s; workers
  // stopped one after the other wait out the rest of a slot each, 4 to 8 s in all.
  EXPECT_LT(stopMs, 4000);
}

TEST_F(MainWindowTest, ClosingHidesTheWindowStopsTheTicksAndEndsTheApplication) {
  auto window = OpenWindow();
  ASSERT_TRUE(ProcessUntil([&] { return LogLines().size() >= 2; }));
  const std::int64_t start = MonotonicNowNs();
  // Close runs the whole close sequence before it returns, so the checks that follow see its
  // results straight away.
  window->Close();
  const std::int64_t closeMs = (MonotonicNowNs() - start) / 1'000'000;
  EXPECT_FALSE(window->Visible());
  EXPECT_TRUE(TestApplication().Terminated());
  EXPECT_GE(closeMs, 1000) << "the close sequence pauses for the workers";
  const std::size_t rows = LogLines().size();
  ProcessFor(1500ms);
  EXPECT_EQ(LogLines().size(), rows);
  // True here means every worker ended after the close asked it to stop.
  EXPECT_TRUE(window->ReleaseEndedWorkers()) << "every worker ended after its stop request";
}

TEST_F(MainWindowTest, TheEndOfTheSessionAndAConsoleEventRunTheCloseSequence) {
  const struct {
    const char* what;
    std::function<bool(HWND)> request;  // false: the system cannot send it here
  } cases[] = {
      {"end of session",
       [](HWND form) {
         // Sent directly to the form: first the query, then the end of the session with TRUE, as
         // the system does at logoff.
         SendMessageA(form, WM_QUERYENDSESSION, 0, 0);
         SendMessageA(form, WM_ENDSESSION, TRUE, 0);
         return true;
       }},
      {"Ctrl+C on the console",
       [](HWND) { return GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto window = OpenWindow();
    // Lives for one iteration only, so each case starts with a fresh window and its own handling
    // of system close requests.
    const TSystemCloseRequests closeRequests(TestApplication());
    ASSERT_TRUE(ProcessUntil([&] { return LogLines().size() >= 2; }));
    const std::int64_t start = MonotonicNowNs();
    if (!c.request(WindowOf(*window))) {
      std::cout << "[  SKIPPED ] " << c.what << ": no console here\n";
      continue;
    }
    // Here the close may not have finished when the request returns, so the test waits up to 5 s
    // for the window to hide.
    ASSERT_TRUE(ProcessUntil([&] { return !window->Visible(); }, 5s));
    const std::int64_t closeMs = (MonotonicNowNs() - start) / 1'000'000;
    EXPECT_TRUE(TestApplication().Terminated());
    EXPECT_GE(closeMs, 1000) << "no pause for the workers";
    const std::size_t rows = LogLines().size();
    ProcessFor(1500ms);
    EXPECT_EQ(LogLines().size(), rows) << "a tick ran after the close";
    EXPECT_TRUE(window->ReleaseEndedWorkers()) << "a worker was not asked to stop";
  }
}

TEST_F(MainWindowTest, AFailedStartUpShowsOneBoxOpensTheWindowAndAPressStopsNothing) {
  AppEnvironment environment = Environment();
  environment.documentsPath = []() -> std::string {
    throw std::runtime_error("Could not determine My Documents path");
  };
  auto window = OpenWindow(std::move(environment));
  // Exactly one box is shown, and its text is the exception message with a period added at the
  // end.
  ASSERT_EQ(errors_.shown.size(), 1u);
  EXPECT_EQ(errors_.shown[0].caption, "Velquor Location Optimizer");
  EXPECT_EQ(errors_.shown[0].text, "Could not determine My Documents path.");
  EXPECT_TRUE(window->Visible());
  ProcessFor(1500ms);
  EXPECT_EQ(window->Memo1.Text(), "") << "no tick";
  // Zero datagrams means no worker was ever started.
  EXPECT_EQ(responder_.Received(), 0) << "no worker";
  // With nothing running, a press leaves the caption at "Start" and adds no box.
  window->Button1.Click();
  EXPECT_EQ(window->Button1.Caption(), "Start");
  EXPECT_EQ(errors_.shown.size(), 1u);
}

TEST_F(MainWindowTest, TicksGoOnWhileABoxIsOpenWithoutStackingBoxes) {
  bool failing = false;
  int failedLookups = 0;
  AppEnvironment environment = Environment();
  // The lambda holds failing and failedLookups by reference. Both are declared before the window,
  // so they outlive it.
  environment.documentsPath = [&, folder = documents_.Path().string() + "\\"] {
    if (failing) {
      ++failedLookups;
      throw std::runtime_error("Could not determine My Documents path");
    }
    return folder;
  };
  auto window = OpenWindow(std::move(environment));
  ASSERT_TRUE(ProcessUntil([&] { return LogLines().size() >= 2; }));
  failing = true;
  // With a 4.5 s hold, the tick that fails returns from ShowError only after handling messages for
  // that whole time. So when ProcessUntil sees the box, at least three more lookups have already
  // failed inside it without recording a second box.
  errors_.holdFor = 4500ms;
  ASSERT_TRUE(ProcessUntil([&] { return !errors_.shown.empty(); }));
  EXPECT_EQ(errors_.shown.size(), 1u) << "the ticks during the open box add no box";
  EXPECT_GE(failedLookups, 3) << "ticks went on while the box was open";
  // Lookups are allowed to succeed again, and a new row shows that logging resumed.
  errors_.holdFor = 0ms;
  failing = false;
  const std::size_t rows = LogLines().size();
  ASSERT_TRUE(ProcessUntil([&] { return LogLines().size() > rows; }));
  window->Button1.Click();
}

TEST_F(MainWindowTest, AnnouncedNewSettingsShowInTheRowsThatFollow) {
  std::string datePattern = "yyyy-MM-dd";
  std::string timeSeparator = ":";
  AppEnvironment environment = Environment();
  // The settings are read through references at each call, so the changed strings matter only once
  // the window reads the settings again after the "intl" WM_SETTINGCHANGE.
  environment.regionalSettings = [&] {
    return RegionalSettings::FromPattern(datePattern, timeSeparator);
  };
  auto window = OpenWindow(std::move(environment));
  ASSERT_TRUE(ProcessUntil([&] { return LogLines().size() >= 2; }));
  // With yyyy-MM-dd, index 4 of a row is the dash after the year.
  EXPECT_EQ(LogLines().back()[4], '-');

  datePattern = "dd/MM/yyyy";
  timeSeparator = ".";
  const char* area = "intl";
  SendMessageA(WindowOf(*window), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(area));
  // Rows are counted after the change is sent, so the row awaited below is written after it.
  const std::size_t rows = LogLines().size();
  ASSERT_TRUE(ProcessUntil([&] { return LogLines().size() > rows; }));
  const std::string row = LogLines().back();
  // With dd/MM/yyyy, index 2 is the slash after the day, and index 13 is where the time separator
  // is expected.
  EXPECT_EQ(row[2], '/') << row;
  EXPECT_EQ(row.substr(13, 1), ".") << "the time separator read again too: " << row;
  window->Button1.Click();
}

// Presses and releases a key on whichever window has the focus, through the message queue
// as the user's keys come; Shift is held in the thread's keyboard state meanwhile.
void Type(BYTE key, bool shift = false) {
  // Reads the thread's keyboard state and sets or clears the high bit for Shift, which marks the
  // key as down. It then posts the key to the focus window, handles the messages, and clears Shift
  // again so the next key is unshifted.
  BYTE state[256] = {};
  GetKeyboardState(state);
  state[VK_SHIFT] = shift ? 0x80 : 0;
  SetKeyboardState(state);
  const HWND focus = GetFocus();
  PostMessageA(focus, WM_KEYDOWN, key, 1);
  PostMessageA(focus, WM_KEYUP, key, 0xC0000001);
  TestApplication().ProcessMessages();
  state[VK_SHIFT] = 0;
  SetKeyboardState(state);
}

TEST_F(MainWindowTest, TabMovesBetweenReportAndButtonAndSpaceOrEnterPressesIt) {
  auto window = OpenWindow();
  const HWND memo = WindowOf(window->Memo1);
  const HWND button = WindowOf(window->Button1);
  int presses = 0;
  window->Button1.OnClick = [&](TObject&) { ++presses; };
  // The report must start with the focus; SetFocus puts it back anyway, and the text is saved to
  // prove that no key edited it.
  EXPECT_EQ(GetFocus(), memo) << "the report, first in tab order, has the initial focus";
  SetFocus(memo);
  const std::string text = window->Memo1.Text();

  const struct {
    BYTE key;
    bool shift;
    HWND focusAfter;
    int pressesAfter;
  } steps[] = {
      {VK_TAB, false, button, 0}, {VK_SPACE, false, button, 1}, {VK_RETURN, false, button, 2},
      {VK_TAB, false, memo, 2},   {VK_TAB, true, button, 2},    {VK_TAB, true, memo, 2},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(std::to_string(step.key) + (step.shift ? " with Shift" : ""));
    Type(step.key, step.shift);
    EXPECT_EQ(GetFocus(), step.focusAfter);
    EXPECT_EQ(presses, step.pressesAfter);
  }
  EXPECT_EQ(window->Memo1.Text(), text) << "a key typed into the report";
  // The handler refers to presses, a local declared after the window and so destroyed before it.
  window->Button1.OnClick = nullptr;
}

// What the real error box looked like from inside its own message loop.
struct BoxSeen {
  HWND box = nullptr;
  HWND owner = nullptr;
  bool mainEnabled = true;
};
// Globals, because the timer callback below takes no context of its own.
BoxSeen boxSeen;
HWND boxMain = nullptr;

BOOL CALLBACK FindBox(HWND window, LPARAM) {
  // "#32770" is the class the system gives dialog boxes, message boxes included. The first visible
  // one ends the search.
  char className[16] = {};
  GetClassNameA(window, className, sizeof className);
  if (std::string(className) != "#32770" || !IsWindowVisible(window)) return TRUE;
  boxSeen.box = window;
  return FALSE;
}

// Runs every 200 ms until a box is found. It then stops itself, records the box's owner and
// whether the main window was disabled, and dismisses the box with IDOK.
void CALLBACK LookAtTheBox(HWND, UINT, UINT_PTR timer, DWORD) {
  EnumThreadWindows(GetCurrentThreadId(), FindBox, 0);
  if (boxSeen.box == nullptr) return;
  KillTimer(nullptr, timer);
  boxSeen.owner = GetWindow(boxSeen.box, GW_OWNER);
  boxSeen.mainEnabled = IsWindowEnabled(boxMain) != 0;
  PostMessageA(boxSeen.box, WM_COMMAND, IDOK, 0);
}

TEST_F(MainWindowTest, TheRealErrorBoxIsOwnedByTheMainWindowWhicheverProgramIsActive) {
  auto window = OpenWindow();
  window->Button1.Click();  // stopped: nothing but the box runs
  boxMain = WindowOf(*window);
  // Another program being active is the normal case for a monitor left running.
  SetActiveWindow(nullptr);
  // With no presenter installed, the application shows the real modal box.
  TestApplication().SetErrorPresenter(nullptr);
  // A thread timer with no window: its callback is dispatched by the box's own modal loop.
  const UINT_PTR timer = SetTimer(nullptr, 0, 200, LookAtTheBox);
  ASSERT_NE(timer, 0u);

  // RunHandler returns false when the handler throws; the box comes up and is dismissed before it
  // returns.
  const bool ranToEnd =
      TestApplication().RunHandler([] { throw std::runtime_error("I/O error 32"); });

  // Killed again in case the box never came up and the callback never stopped itself.
  KillTimer(nullptr, timer);
  EXPECT_FALSE(ranToEnd);
  ASSERT_NE(boxSeen.box, nullptr) << "no box came up";
  EXPECT_EQ(boxSeen.owner, boxMain);
  EXPECT_FALSE(boxSeen.mainEnabled) << "the window behind the box took presses";
  EXPECT_TRUE(IsWindowEnabled(boxMain)) << "dismissing the box gives the window back";
}

TEST(GetMyDocumentsPath, IsTheShellsFolderFollowedByOneBackslash) {
  // The shell's documents folder followed by exactly one backslash.
  const std::optional<std::string> folder = UserDocumentsFolder();
  ASSERT_TRUE(folder.has_value());
  EXPECT_EQ(GetMyDocumentsPath(), *folder + "\\");
}

// The program's icon is in the notification area as long as its notifier lives, and an
// outage's notification sets its balloon. Where the system has no notification area (Wine
// without a tray in its desktop), the notifier shows nothing and says so, and that is all there
// is to check.
TEST(TrayNotifier, TheIconLivesWithItsNotifierAndAnOutageSetsItsBalloon) {
  TForm form(TestApplication());
  form.SetCaption("Velquor Location Optimizer");
  // NIM_MODIFY succeeds only while an icon with id 1 exists on the form's window, so the test uses
  // it to tell whether the notifier's icon is present.
  NOTIFYICONDATAW probe{};
  probe.cbSize = sizeof probe;
  probe.hWnd = WindowOf(form);
  probe.uID = 1;
  bool inTray = false;
  {
    TNotifier notifier(form);
    inTray = Shell_NotifyIconW(NIM_MODIFY, &probe) != FALSE;
    // Show must report whether it showed a balloon, which matches whether the icon is in the tray.
    EXPECT_EQ(notifier.Show(
                  {1, "Location outage: CEU-5", "Since 10:33:08. Where: not yet known.", false}),
              inTray);
  }
  // The skip comes after the notifier's scope has closed, so the check below runs after its
  // destructor has removed the icon.
  if (!inTray) GTEST_SKIP() << "no notification area here";
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &probe)) << "the icon outlived its notifier";
}

}  // namespace
}  // namespace vq::test
