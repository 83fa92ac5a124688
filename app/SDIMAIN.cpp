#include "app/SDIMAIN.h"

#include <string>
#include <utility>

#include "app/CommandLine.h"
#include "platform/Clock.h"

namespace vq {

namespace {

constexpr const char* ApplicationCaption = "Velquor Location Optimizer";
constexpr const char* StopCaption = "Stop";
constexpr const char* StoppingCaption = "Stopping";
constexpr const char* StartCaption = "Start";
constexpr int TickIntervalMs = 1000;
constexpr int StatusReportLineCount = 26;

}  // namespace

AppEnvironment::AppEnvironment() {
  documentsPath = GetMyDocumentsPath;
  version = std::string(ProgramVersion());
}

TSDIAppForm::TSDIAppForm(TApplication& application, AppEnvironment environment)
    : TForm(application),
      Memo1(*this, "Memo1"),
      Button1(*this, "Button1"),
      Timer1(*this),
      session_(environment),
      alerts_(*this, environment.documentsPath, environment.notifications) {
  SetCaption(ApplicationCaption);
  SetClientSize(671, 411);
  SetBorderIcons({.minimize = true, .maximize = false});
  SetFontHeight(13);
  SetIcon(":/vq/VelquorIcon.png");

  Memo1.SetBounds(0, 0, 673, 377);
  Memo1.SetAnchors({.left = true, .top = true, .right = true, .bottom = true});
  Memo1.SetWordWrap(true);
  // The whole report, log path included, shows at the designed size; a larger screen font
  // or a smaller window brings a scroll bar rather than hiding the last lines.
  Memo1.SetScrollBars(true);
  Memo1.FitFontToLines(StatusReportLineCount);

  Button1.SetBounds(548, 383, 115, 25);
  Button1.SetAnchors({.left = false, .top = false, .right = true, .bottom = true});
  Button1.SetCaption(StopCaption);
  Button1.SetLeftToRight();

  Timer1.SetInterval(TickIntervalMs);

  OnShow = [this](TObject& sender) { FormShow(sender); };
  OnClose = [this](TObject& sender, TCloseAction& action) { FormClose(sender, action); };
  OnLocaleChange = [this](TObject&) { session_.ReadRegionalSettings(); };
  Button1.OnClick = [this](TObject& sender) { Button1Click(sender); };
  Timer1.OnTimer = [this](TObject& sender) { Timer1Timer(sender); };
}

void TSDIAppForm::FormShow(TObject&) {
  session_.StartUp();
  // The tick before the workers: it runs even when a worker cannot be created.
  Timer1.SetEnabled(true);
  session_.Start();
}

void TSDIAppForm::Button1Click(TObject&) {
  const std::string caption = Button1.Caption();
  if (caption == StopCaption) {
    StopMeasuring();
  } else if (caption != StoppingCaption) {
    // A press that arrives while the Stop sequence draws its caption must start nothing.
    StartMeasuring();
  }
}

void TSDIAppForm::FormClose(TObject&, TCloseAction&) {
  Timer1.SetEnabled(false);
  Hide();
  session_.Close();
}

void TSDIAppForm::Timer1Timer(TObject&) {
  MeasuredSecond second = session_.Tick(MonotonicNowNs());
  Memo1.SetText(second.report);
  alerts_.Tell(second.events);
}

bool TSDIAppForm::ReleaseEndedWorkers() {
  return session_.ReleaseEndedWorkers();
}

void TSDIAppForm::StartMeasuring() {
  Timer1.SetEnabled(true);
  session_.Start();
  Button1.SetCaption(StopCaption);
}

void TSDIAppForm::StopMeasuring() {
  Timer1.SetEnabled(false);
  Button1.SetCaption(StoppingCaption);
  // Draws the new caption: the stop below blocks the main thread for a second or more.
  Application().ProcessMessages();
  alerts_.Tell(session_.Stop());
  Button1.SetCaption(StartCaption);
}

}  // namespace vq
