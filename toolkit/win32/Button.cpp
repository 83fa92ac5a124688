/*
 * Wraps a Win32 push button as a TButton. A press from the user or from Click reaches the form's
 * window procedure as BN_CLICKED, which finds this control by its window handle and runs its
 * onCommand; that in turn runs OnClick through the application's RunHandler.
 */
#include "toolkit/Button.h"

#include "toolkit/Application.h"
#include "toolkit/win32/Win32Parts.h"

namespace vq {

namespace {

std::unique_ptr<TControl::Impl> NewButton(TForm& parent) {
  auto impl = std::make_unique<TControl::Impl>();
  impl->window = CreateChildWindow(parent, "BUTTON", WS_TABSTOP | BS_PUSHBUTTON, NextControlId());
  return impl;
}

}  // namespace

TButton::TButton(TForm& parent, std::string_view) : TControl(parent, NewButton(parent)) {
  // The closure is stored in the control's Impl, so it goes away together with the button.
  Native().onCommand = [this, &parent] {
    parent.Application().RunHandler([this] {
      if (OnClick) OnClick(*this);
    });
  };
}

void TButton::SetCaption(const std::string& caption) {
  SetWindowTextA(Native().window.get(), caption.c_str());
}

std::string TButton::Caption() const {
  const HWND window = Native().window.get();
  // The buffer holds one character more than the text, for the terminating null. The resize then
  // drops that null, and shrinks the string further if fewer characters were copied.
  std::string caption(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  caption.resize(static_cast<std::size_t>(
      GetWindowTextA(window, caption.data(), static_cast<int>(caption.size()))));
  return caption;
}

void TButton::Click() {
  // The notification a press sends, through the form's window procedure like the user's.
  const HWND window = Native().window.get();
  SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED),
               reinterpret_cast<LPARAM>(window));
}

}  // namespace vq
