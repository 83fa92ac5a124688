#include "toolkit/Memo.h"

#include <algorithm>

#include "toolkit/FittingFont.h"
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

HFONT FontOf(HWND window) {
  return reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
}

// How far apart the edit control sets the lines of a font: its full character height.
int LinePitch(HWND window, HFONT font) {
  const HDC dc = GetDC(window);
  const HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
  TEXTMETRICA metrics{};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return metrics.tmHeight;
}

// An edit control keeps its vertical scroll bar on screen, disabled, while all of its text is
// in view; this one shows it only while the text is longer than the edit. (The control
// brings the bar back by itself as soon as it is needed.)
void ShowScrollBarWhenNeeded(const TControl::Impl& impl) {
  if (!(impl.style & WS_VSCROLL)) return;
  const HWND window = impl.window.get();
  RECT text{};
  SendMessageA(window, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
  const int pitch = std::max(1, LinePitch(window, FontOf(window)));
  const auto lines = static_cast<int>(SendMessageA(window, EM_GETLINECOUNT, 0, 0));
  ShowScrollBar(window, SB_VERT, lines > (text.bottom - text.top) / pitch);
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
  if (impl.font)
    SendMessageA(fresh.get(), WM_SETFONT, reinterpret_cast<WPARAM>(impl.font.get()), FALSE);
  SetWindowTextA(fresh.get(), text.c_str());
  impl.window = std::move(fresh);
  impl.style = style;
  ShowScrollBarWhenNeeded(impl);
}

}  // namespace

TMemo::TMemo(TForm& parent, std::string_view) : TControl(parent, NewMemo(parent)) {
  Native().afterFollow = [this] { ShowScrollBarWhenNeeded(Native()); };
}

void TMemo::SetText(const std::string& text) {
  // Replacing the text scrolls back to the top; the report is replaced every second, so the
  // user could otherwise never read what lies below.
  const HWND window = Native().window.get();
  const LRESULT firstVisible = SendMessageA(window, EM_GETFIRSTVISIBLELINE, 0, 0);
  SetWindowTextA(window, text.c_str());
  SendMessageA(window, EM_LINESCROLL, 0, firstVisible);
  ShowScrollBarWhenNeeded(Native());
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

void TMemo::FitFontToLines(int lines) {
  TControl::Impl& impl = Native();
  const HWND window = impl.window.get();
  LOGFONTA font{};
  const HFONT current = FontOf(window);
  GetObjectA(current != nullptr ? current : GetStockObject(SYSTEM_FONT), sizeof font, &font);
  const int largest = font.lfHeight < 0 ? -font.lfHeight : font.lfHeight;
  RECT client{};
  GetClientRect(window, &client);
  RECT text{};
  SendMessageA(window, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
  // The lines start at the top of the text rectangle, a little below the client area's.
  const int height = client.bottom - text.top;
  const auto linePitch = [&](int pixels) {
    font.lfHeight = -pixels;
    const UniqueFont candidate(CreateFontIndirectA(&font));
    return LinePitch(window, candidate.get());
  };
  font.lfHeight = -FittingFontPixels(largest, MinimumFontPixels, lines, height, linePitch);
  impl.font.reset(CreateFontIndirectA(&font));
  SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(impl.font.get()), TRUE);
  ShowScrollBarWhenNeeded(impl);
}

}  // namespace vq
