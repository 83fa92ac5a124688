#include "toolkit/Application.h"

#include <windows.h>

#include "toolkit/Form.h"

namespace vq {

// The Win32 message queue belongs to the thread; the application keeps nothing of its own.
struct TApplication::Impl {};

namespace {

void Dispatch(MSG& message) {
  TranslateMessage(&message);
  DispatchMessageA(&message);
}

}  // namespace

// The command line is not read: the program takes none.
TApplication::TApplication(int&, char**) : impl_(std::make_unique<Impl>()) {}

TApplication::~TApplication() = default;

void TApplication::SetDesktopEntry(std::string_view) {}

void TApplication::Run() {
  if (TForm* main = MainForm()) main->Show();
  MSG message{};
  while (!terminated_ && GetMessageA(&message, nullptr, 0, 0) > 0) Dispatch(message);
}

void TApplication::ProcessMessages() {
  MSG message{};
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Left for the message loop that the quit is meant for.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    Dispatch(message);
  }
}

void TApplication::Terminate() {
  terminated_ = true;
  // Wakes the message loop, should it be waiting, so that it sees the request.
  PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
}

}  // namespace vq
