#include "toolkit/Form.h"

#include <stdexcept>
#include <string_view>

#include "toolkit/Application.h"
#include "toolkit/win32/Win32Parts.h"

namespace vq {

namespace {

constexpr const char* FormClassName = "VqForm";

TForm& FormOf(HWND window) {
  return *reinterpret_cast<TForm*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

void CloseRequested(TForm& form) {
  TCloseAction action = TCloseAction::caHide;
  TApplication& application = form.Application();
  const bool handled = application.RunHandler([&] {
    if (form.OnClose) form.OnClose(form, action);
  });
  // A close handler that failed leaves the window open, like one that chose caNone.
  if (!handled || action == TCloseAction::caNone) return;
  form.Hide();
  if (application.MainForm() == &form) application.Terminate();
}

void CommandFrom(TForm& form, HWND control, WORD code) {
  if (code != BN_CLICKED) return;
  for (TControl::Impl* impl : form.Native().controls) {
    if (impl->window.get() == control && impl->onCommand) {
      impl->onCommand();
      return;
    }
  }
}

// The control that has the keyboard focus, when it is one of the form's.
TControl::Impl* FocusedControl(TForm& form) {
  const HWND focus = GetFocus();
  for (TControl::Impl* impl : form.Native().controls) {
    if (impl->window.get() == focus) return impl;
  }
  return nullptr;
}

// Where the keyboard focus goes when the form gets it: back to the control that had it, or
// to the first control in tab order.
void RestoreFocus(TForm& form) {
  const HWND window = form.Native().window.get();
  HWND target = form.Native().lastFocus;
  if (target == nullptr || !IsChild(window, target))
    target = GetNextDlgTabItem(window, nullptr, FALSE);
  if (target != nullptr) SetFocus(target);
}

void TimerFired(TForm& form, UINT_PTR id) {
  const auto timer = form.Native().timers.find(id);
  // A copy: the handler may disable, and so replace, its own timer's entry.
  if (timer == form.Native().timers.end()) return;
  const std::function<void()> fire = timer->second;
  fire();
}

LRESULT CALLBACK FormProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcA(window, message, wParam, lParam);
  }
  if (GetWindowLongPtrA(window, GWLP_USERDATA) == 0) {
    return DefWindowProcA(window, message, wParam, lParam);
  }
  TForm& form = FormOf(window);
  switch (message) {
    case WM_CLOSE:
      CloseRequested(form);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // The system may end the process as soon as this returns: the close sequence runs now.
      if (wParam) CloseRequested(form);
      return 0;
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) {
        for (TControl::Impl* control : form.Native().controls) {
          control->Follow(LOWORD(lParam), HIWORD(lParam));
        }
      }
      return 0;
    case WM_COMMAND:
      if (lParam != 0) {
        CommandFrom(form, reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      } else if (LOWORD(wParam) == IDOK) {
        // Enter, as the dialog manager reports it: it presses the button that has the focus.
        if (TControl::Impl* focused = FocusedControl(form); focused && focused->onCommand) {
          focused->onCommand();
        }
      }
      return 0;
    case WM_NEXTDLGCTL:
      // A multi-line edit asks for this on Tab and Shift+Tab (wParam set) instead of typing a
      // tab; a plain window does not move the focus by itself.
      if (LOWORD(lParam) != 0) {
        SetFocus(reinterpret_cast<HWND>(wParam));
      } else if (const HWND next = GetNextDlgTabItem(window, GetFocus(), wParam != 0)) {
        SetFocus(next);
      }
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus != nullptr && IsChild(window, focus)) form.Native().lastFocus = focus;
      } else {
        RestoreFocus(form);
      }
      return 0;
    case WM_SETFOCUS:
      RestoreFocus(form);
      return 0;
    case WM_TIMER:
      TimerFired(form, wParam);
      return 0;
    case WM_SETTINGCHANGE:
      if (form.OnLocaleChange) {
        form.Application().RunHandler([&form] { form.OnLocaleChange(form); });
      }
      break;
    default:
      break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void RegisterFormClass() {
  static const bool registered = [] {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = FormProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = FormClassName;
    return RegisterClassExA(&windowClass) != 0;
  }();
  if (!registered) throw std::runtime_error("Could not register the window class");
}

// The resource name of an icon path such as ":/vq/VelquorIcon.png": its base name.
std::string IconResourceName(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return std::string(path.substr(0, path.find('.')));
}

UniqueIcon LoadIconSized(const std::string& name, int sizeMetric) {
  const int size = GetSystemMetrics(sizeMetric);
  return UniqueIcon(static_cast<HICON>(
      LoadImageA(GetModuleHandleA(nullptr), name.c_str(), IMAGE_ICON, size, size, 0)));
}

}  // namespace

DWORD FormStyle(TBorderIcons icons) {
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
  if (icons.minimize) style |= WS_MINIMIZEBOX;
  if (icons.maximize) style |= WS_MAXIMIZEBOX;
  return style;
}

TForm::TForm(TApplication& application)
    : impl_(std::make_unique<Impl>(
          Impl{application, nullptr, nullptr, nullptr, nullptr, {}, {}, nullptr})) {
  RegisterFormClass();
  impl_->window.reset(CreateWindowExA(0, FormClassName, "", FormStyle({}), CW_USEDEFAULT,
                                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                                      GetModuleHandleA(nullptr), this));
  if (!impl_->window) throw std::runtime_error("Could not create the window");
  application.AddForm(*this);
}

TForm::~TForm() {
  impl_->application.RemoveForm(*this);
}

TApplication& TForm::Application() const {
  return impl_->application;
}

void TForm::SetCaption(const std::string& caption) {
  SetWindowTextA(impl_->window.get(), caption.c_str());
}

std::string TForm::Caption() const {
  std::string caption(static_cast<std::size_t>(GetWindowTextLengthA(impl_->window.get())) + 1,
                      '\0');
  caption.resize(static_cast<std::size_t>(
      GetWindowTextA(impl_->window.get(), caption.data(), static_cast<int>(caption.size()))));
  return caption;
}

void TForm::SetClientSize(int width, int height) {
  const HWND window = impl_->window.get();
  RECT frame{0, 0, width, height};
  AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrA(window, GWL_EXSTYLE)));
  SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

int TForm::ClientWidth() const {
  RECT client{};
  GetClientRect(impl_->window.get(), &client);
  return client.right;
}

int TForm::ClientHeight() const {
  RECT client{};
  GetClientRect(impl_->window.get(), &client);
  return client.bottom;
}

void TForm::SetBorderIcons(TBorderIcons icons) {
  const int width = ClientWidth();
  const int height = ClientHeight();
  SetWindowLongPtrA(impl_->window.get(), GWL_STYLE, static_cast<LONG_PTR>(FormStyle(icons)));
  // A frame of another style takes another size around the same client area.
  SetClientSize(width, height);
}

void TForm::SetFontHeight(int pixels) {
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  LOGFONTA font = metrics.lfMessageFont;
  font.lfHeight = -pixels;
  impl_->font.reset(CreateFontIndirectA(&font));
  for (TControl::Impl* control : impl_->controls) {
    if (control->font) continue;  // keeps a font of its own
    SendMessageA(control->window.get(), WM_SETFONT, reinterpret_cast<WPARAM>(impl_->font.get()),
                 TRUE);
  }
}

void TForm::SetIcon(const std::string& resourcePath) {
  const std::string name = IconResourceName(resourcePath);
  impl_->bigIcon = LoadIconSized(name, SM_CXICON);
  impl_->smallIcon = LoadIconSized(name, SM_CXSMICON);
  SendMessageA(impl_->window.get(), WM_SETICON, ICON_BIG,
               reinterpret_cast<LPARAM>(impl_->bigIcon.get()));
  SendMessageA(impl_->window.get(), WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(impl_->smallIcon.get()));
}

void TForm::Show() {
  if (Visible()) return;
  impl_->application.RunHandler([this] {
    if (OnShow) OnShow(*this);
  });
  ShowWindow(impl_->window.get(), SW_SHOW);
  UpdateWindow(impl_->window.get());
  // Also when the window did not become the active one: the first control is ready for keys.
  if (GetFocus() == nullptr || !IsChild(impl_->window.get(), GetFocus())) RestoreFocus(*this);
}

void TForm::Hide() {
  ShowWindow(impl_->window.get(), SW_HIDE);
}

bool TForm::Visible() const {
  return IsWindowVisible(impl_->window.get()) != 0;
}

void TForm::Close() {
  SendMessageA(impl_->window.get(), WM_CLOSE, 0, 0);
}

}  // namespace vq
