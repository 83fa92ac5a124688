#include "toolkit/SystemCloseRequests.h"

#include <atomic>

#include "toolkit/Application.h"
#include "toolkit/win32/Win32Parts.h"

namespace vq {

namespace {

// The system calls the console handler on a thread of its own, with no way to pass it
// anything, so this is all it sees. The main thread sets mainWindow before the handler is
// installed and clears it after it is gone; the handler reads it and sets `requested`, which
// the main thread clears only before installing the handler.
std::atomic<HWND> mainWindow{nullptr};
std::atomic<bool> requested{false};

// How long the handler keeps the process alive for the close sequence when the console is
// going away; the system ends the process after five seconds in any case.
constexpr DWORD CloseSequenceWaitMs = 4500;

BOOL WINAPI OnConsoleEvent(DWORD event) {
  // The second request: the system's own handler ends the process at once.
  if (requested.exchange(true)) return FALSE;
  // The main thread runs the close sequence between two messages, like the user's Close.
  PostMessageA(mainWindow.load(), WM_CLOSE, 0, 0);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // Returning lets the system end the process; the program ends it itself before then.
    Sleep(CloseSequenceWaitMs);
  }
  return TRUE;
}

}  // namespace

struct TSystemCloseRequests::Impl {};

TSystemCloseRequests::TSystemCloseRequests(TApplication& application)
    : impl_(std::make_unique<Impl>()) {
  TForm* main = application.MainForm();
  mainWindow.store(main != nullptr ? main->Native().window.get() : nullptr);
  requested.store(false);
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

TSystemCloseRequests::~TSystemCloseRequests() {
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  mainWindow.store(nullptr);
}

}  // namespace vq
