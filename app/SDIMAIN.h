#pragma once

#include "app/DesktopAlerts.h"
#include "app/GetMyDocumentsPath.h"
#include "session/MeasuringSession.h"
#include "toolkit/Application.h"
#include "toolkit/Button.h"
#include "toolkit/Form.h"
#include "toolkit/Memo.h"
#include "toolkit/Timer.h"

namespace vq {

// What the main window measures and where it writes: the session's environment, with the
// user's documents folder and the program's version. A test points it at loopback servers and
// a folder of its own.
struct AppEnvironment : SessionEnvironment {
  AppEnvironment();
  // Whether the session's events show as desktop notifications; the event log is written
  // either way.
  bool notifications = true;
};

// The main window: starts and stops the measuring session and shows its report. Its handlers
// carry the whole control flow of the main thread.
class TSDIAppForm final : public TForm {
 public:
  explicit TSDIAppForm(TApplication& application, AppEnvironment environment = {});

  void FormShow(TObject& Sender);
  void Button1Click(TObject& Sender);
  void FormClose(TObject& Sender, TCloseAction& Action);
  void Timer1Timer(TObject& Sender);

  // Releases the workers whose threads have ended; true when no worker is left.
  bool ReleaseEndedWorkers();

  TMemo Memo1;
  TButton Button1;
  TTimer Timer1;

 private:
  void StartMeasuring();
  void StopMeasuring();

  MeasuringSession session_;
  DesktopAlerts alerts_;
};

}  // namespace vq
