#include "toolkit/Application.h"

#include <QApplication>
#include <algorithm>
#include <exception>
#include <vector>

#include "toolkit/ErrorBoxText.h"
#include "toolkit/Form.h"
#include "toolkit/MessageBoxPresenter.h"

namespace vq {

struct TApplication::Impl {
  Impl(int& argc, char** argv) : qt(argc, argv) {}

  QApplication qt;
  std::string title;
  std::vector<TForm*> forms;
  MessageBoxPresenter messageBox;
  ErrorPresenter* presenter = &messageBox;
  bool errorBoxOpen = false;
  bool inMessageLoop = false;
  bool terminated = false;
};

TApplication::TApplication(int& argc, char** argv) : impl_(std::make_unique<Impl>(argc, argv)) {
  // The main form's close decides when the program ends, not the last window that Qt sees
  // closing (which may be an error box shown before the form is visible).
  QApplication::setQuitOnLastWindowClosed(false);
}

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
  if (impl_->terminated) return;
  impl_->inMessageLoop = true;
  QApplication::exec();
  impl_->inMessageLoop = false;
}

void TApplication::ProcessMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::Terminate() {
  impl_->terminated = true;
  // Outside exec() an exit request would linger and end the next modal loop at once.
  if (impl_->inMessageLoop) QCoreApplication::exit(0);
}

bool TApplication::Terminated() const {
  return impl_->terminated;
}

bool TApplication::RunHandler(const std::function<void()>& handler) noexcept {
  // Qt must never see an exception: it cannot unwind through its event dispatch.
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
