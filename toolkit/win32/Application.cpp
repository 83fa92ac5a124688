#include "toolkit/Application.h"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <vector>

#include "toolkit/ErrorBoxText.h"
#include "toolkit/Form.h"
#include "toolkit/MessageBoxPresenter.h"

namespace vq {

struct TApplication::Impl {
  std::string title;
  std::vector<TForm*> forms;
  MessageBoxPresenter messageBox;
  ErrorPresenter* presenter = &messageBox;
  bool errorBoxOpen = false;
  bool terminated = false;
};

namespace {

void Dispatch(MSG& message) {
  TranslateMessage(&message);
  DispatchMessageA(&message);
}

}  // namespace

// The command line is not read: the program takes none.
TApplication::TApplication(int&, char**) : impl_(std::make_unique<Impl>()) {}

TApplication::~TApplication() = default;

void TApplication::SetTitle(std::string title) {
  impl_->title = std::move(title);
}
const std::string& TApplication::Title() const {
  return impl_->title;
}

TForm* TApplication::MainForm() const {
  return impl_->forms.empty() ? nullptr : impl_->forms.front();
}

void TApplication::AddForm(TForm& form) {
  impl_->forms.push_back(&form);
}
void TApplication::RemoveForm(TForm& form) {
  std::erase(impl_->forms, &form);
}

void TApplication::Run() {
  if (TForm* main = MainForm()) main->Show();
  MSG message{};
  while (!impl_->terminated && GetMessageA(&message, nullptr, 0, 0) > 0) Dispatch(message);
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
  impl_->terminated = true;
  // Wakes the message loop, should it be waiting, so that it sees the request.
  PostThreadMessageA(GetCurrentThreadId(), WM_NULL, 0, 0);
}

bool TApplication::Terminated() const {
  return impl_->terminated;
}

bool TApplication::RunHandler(const std::function<void()>& handler) noexcept {
  // An exception must never unwind through the system's message dispatch.
  try {
    handler();
    return true;
  } catch (const std::exception& error) {
    ShowException(error.what());
  } catch (...) {
    ShowException("Unknown exception");
  }
  return false;
}

void TApplication::ShowException(std::string_view message) {
  // Ticks go on while a box is open and may fail the same way each second; one box at a
  // time keeps the user from having to dismiss a pile of them.
  if (impl_->errorBoxOpen) return;
  impl_->errorBoxOpen = true;
  struct BoxClosed {
    bool& open;
    ~BoxClosed() { open = false; }
  } closed{impl_->errorBoxOpen};
  impl_->presenter->ShowError(impl_->title, ErrorBoxText(message));
}

void TApplication::SetErrorPresenter(ErrorPresenter* presenter) {
  impl_->presenter = presenter != nullptr ? presenter : &impl_->messageBox;
}

}  // namespace vq
