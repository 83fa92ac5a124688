#include "toolkit/Application.h"

#include <algorithm>
#include <exception>

#include "toolkit/ErrorBoxText.h"

namespace vq {

void TApplication::SetTitle(std::string title) {
  title_ = std::move(title);
}

const std::string& TApplication::Title() const {
  return title_;
}

TForm* TApplication::MainForm() const {
  return forms_.empty() ? nullptr : forms_.front();
}

void TApplication::AddForm(TForm& form) {
  forms_.push_back(&form);
}

void TApplication::RemoveForm(TForm& form) {
  std::erase(forms_, &form);
}

bool TApplication::Terminated() const {
  return terminated_;
}

bool TApplication::RunHandler(const std::function<void()>& handler) noexcept {
  // An exception must never unwind through the toolkit's or the system's event dispatch.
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
  if (errorBoxOpen_) return;
  errorBoxOpen_ = true;
  struct BoxClosed {
    bool& open;
    ~BoxClosed() { open = false; }
  } closed{errorBoxOpen_};
  presenter_->ShowError(title_, ErrorBoxText(message));
}

void TApplication::SetErrorPresenter(ErrorPresenter* presenter) {
  presenter_ = presenter != nullptr ? presenter : &messageBox_;
}

}  // namespace vq
