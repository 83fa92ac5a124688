/*
 * Creates and lays out the child windows behind the toolkit's controls. Each TControl puts its
 * Impl in the parent form's controls list on construction and takes it out on destruction. The
 * form's WM_SIZE handler calls Follow on each listed Impl. Follow moves the window according to
 * the bounds and form size recorded by SetBounds or SetAnchors, then runs afterFollow.
 */
#include "toolkit/Control.h"

#include <atomic>
#include <stdexcept>

#include "toolkit/win32/Win32Parts.h"

namespace vq {

int NextControlId() {
  // Above the identifiers that dialog boxes give their own buttons (IDOK, IDCANCEL, ...).
  static std::atomic<int> next{1000};
  // fetch_add returns the value from before the increment, so identifiers run 1000, 1001, … and
  // are shared by the controls and timers of every form.
  return next.fetch_add(1);
}

UniqueWindow CreateChildWindow(TForm& form, const char* className, DWORD style, int id,
                               DWORD extendedStyle) {
  // The window is created at zero size, and SetBounds places it later. The id is passed as the
  // menu handle, which is how Win32 gives a child window the identifier that GetDlgCtrlID and
  // WM_COMMAND report.
  UniqueWindow window(CreateWindowExA(extendedStyle, className, "", WS_CHILD | WS_VISIBLE | style,
                                      0, 0, 0, 0, form.Native().window.get(),
                                      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                      GetModuleHandleA(nullptr), nullptr));
  if (!window) throw std::runtime_error("Could not create a control");
  // When the form has no font of its own, the control keeps its class's default font.
  if (form.Native().font) {
    SendMessageA(window.get(), WM_SETFONT, reinterpret_cast<WPARAM>(form.Native().font.get()),
                 FALSE);
  }
  return window;
}

void TControl::Impl::Follow(int formWidth, int formHeight) {
  if (!window) return;
  const TRect now = AnchoredBounds(designed, anchors, designedFormWidth, designedFormHeight,
                                   formWidth, formHeight);
  MoveWindow(window.get(), now.left, now.top, now.width, now.height, TRUE);
  if (afterFollow) afterFollow();
}

TControl::TControl(TForm& parent, std::unique_ptr<Impl> impl)
    : parent_(parent), impl_(std::move(impl)) {
  parent_.Native().controls.push_back(impl_.get());
}

TControl::~TControl() {
  std::erase(parent_.Native().controls, impl_.get());
}

void TControl::SetBounds(int left, int top, int width, int height) {
  // These bounds, together with the form's current client size, are the reference that Follow
  // scales from through AnchoredBounds.
  impl_->designed = {left, top, width, height};
  impl_->designedFormWidth = parent_.ClientWidth();
  impl_->designedFormHeight = parent_.ClientHeight();
  MoveWindow(impl_->window.get(), left, top, width, height, TRUE);
}

void TControl::SetAnchors(TAnchors anchors) {
  // The control's present on-screen bounds become the design bounds, so anchors set after a resize
  // measure from where the control is now.
  impl_->designed = Bounds();
  impl_->designedFormWidth = parent_.ClientWidth();
  impl_->designedFormHeight = parent_.ClientHeight();
  impl_->anchors = anchors;
}

TRect TControl::Bounds() const {
  RECT r{};
  GetWindowRect(impl_->window.get(), &r);
  // GetWindowRect gives screen coordinates. Mapping the RECT's two corners into the parent's
  // client area turns them into positions relative to the form.
  MapWindowPoints(HWND_DESKTOP, parent_.Native().window.get(), reinterpret_cast<POINT*>(&r), 2);
  return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

void TControl::SetLeftToRight() {
  const HWND window = impl_->window.get();
  const LONG_PTR extended = GetWindowLongPtrA(window, GWL_EXSTYLE);
  SetWindowLongPtrA(window, GWL_EXSTYLE,
                    extended & ~static_cast<LONG_PTR>(WS_EX_RTLREADING | WS_EX_RIGHT |
                                                      WS_EX_LEFTSCROLLBAR | WS_EX_LAYOUTRTL));
}

}  // namespace vq
