#include "toolkit/Application.h"

#include "toolkit/Form.h"
#include "toolkit/win32/Win32Parts.h"

namespace vq {

// The Win32 message queue belongs to the thread; the application keeps nothing of its own.
struct TApplication::Impl {};

namespace {

// Tab, Shift+Tab, Space and Enter work among the main form's controls as in a dialog box:
// the dialog manager takes the keys meant for them before they are dispatched.
void Dispatch(const TApplication& application, MSG& message) {
  if (const TForm* main = application.MainForm();
      main != nullptr && IsDialogMessageA(main->Native().window.get(), &message)) {
    return;
  }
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
  while (!terminated_ && GetMessageA(&message, nullptr, 0, 0) > 0) Dispatch(*this, message);
}

void TApplication::ProcessMessages() {
  MSG message{};
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      // Left for the message loop that the quit is meant for.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    Dispatch(*this, message);
  }
}

void TApplication::Terminate() {
  terminated_ = true;
  // Wakes the message loop, should it be waiting, so that it sees the request.
  PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
}

}  // namespace vq
