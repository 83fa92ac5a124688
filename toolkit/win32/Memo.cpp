#include "toolkit/Memo.h"

#include "toolkit/win32/Win32Parts.h"

namespace vq {

namespace {

// Word wrap on, no scroll bars: the edit control wraps whenever it may not scroll sideways.
constexpr DWORD BaseStyle = WS_TABSTOP | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;

UniqueWindow NewEdit(TForm& parent, DWORD style, int id) {
  UniqueWindow window = CreateChildWindow(parent, "EDIT", style, id, WS_EX_CLIENTEDGE);
  SendMessageA(window.get(), EM_SETLIMITTEXT, 0, 0);
  return window;
}

std::unique_ptr<TControl::Impl> NewMemo(TForm& parent) {
  auto impl = std::make_unique<TControl::Impl>();
  impl->form = &parent;
  impl->style = BaseStyle;
  impl->window = NewEdit(parent, impl->style, NextControlId());
  return impl;
}

// An edit control takes its wrapping and scroll bars at creation only, so a change makes a new
// one in the old one's place, with its text.
void Restyle(TControl::Impl& impl, DWORD style) {
  if (style == impl.style) return;
  const HWND old = impl.window.get();
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(old)) + 1, '\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextA(old, text.data(), static_cast<int>(text.size()))));
  RECT r{};
  GetWindowRect(old, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(old), reinterpret_cast<POINT*>(&r), 2);
  UniqueWindow fresh = NewEdit(*impl.form, style, GetDlgCtrlID(old));
  // Right behind the old one, so that it keeps the old one's place in the tab order.
  SetWindowPos(fresh.get(), old, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
  SetWindowTextA(fresh.get(), text.c_str());
  impl.window = std::move(fresh);
  impl.style = style;
}

}  // namespace

TMemo::TMemo(TForm& parent, std::string_view) : TControl(parent, NewMemo(parent)) {}

void TMemo::SetText(const std::string& text) {
  SetWindowTextA(Native().window.get(), text.c_str());
}

std::string TMemo::Text() const {
  const HWND window = Native().window.get();
  std::string text(static_cast<std::size_t>(GetWindowTextLengthA(window)) + 1, '\0');
  text.resize(
      static_cast<std::size_t>(GetWindowTextA(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

void TMemo::SetWordWrap(bool wrap) {
  const DWORD sideways = ES_AUTOHSCROLL;
  Restyle(Native(), wrap ? Native().style & ~sideways : Native().style | sideways);
}

void TMemo::SetScrollBars(bool shown) {
  const DWORD bars = WS_VSCROLL | (Native().style & ES_AUTOHSCROLL ? WS_HSCROLL : 0);
  Restyle(Native(), shown ? Native().style | bars : Native().style & ~(WS_VSCROLL | WS_HSCROLL));
}

}  // namespace vq
