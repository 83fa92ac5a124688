#include "toolkit/Notifier.h"

// After windows.h, which the notification area's header stands on.
#include "toolkit/win32/Win32Parts.h"
// clang-format off
#include <shellapi.h>
// clang-format on

#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <string>

namespace vq {
namespace {

constexpr UINT TrayIconId = 1;

// Cut to fit the field, as the system cuts what is longer.
template <std::size_t N>
void CopyWide(wchar_t (&field)[N], const std::string& utf8) {
  field[0] = L'\0';
  if (utf8.empty()) return;
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
  const std::size_t count = std::min(wide.size(), N - 1);
  std::wmemcpy(field, wide.data(), count);
  field[count] = L'\0';
}

}  // namespace

// The icon in the notification area, from the notifier's creation to its end: one balloon at
// a time, so a later notification takes the place of the one before.
struct TNotifier::Impl {
  NOTIFYICONDATAW data{};
  bool added = false;
};

TNotifier::TNotifier(TForm& form) : impl_(std::make_unique<Impl>()) {
  NOTIFYICONDATAW& data = impl_->data;
  data.cbSize = sizeof data;
  data.hWnd = form.Native().window.get();
  data.uID = TrayIconId;
  data.uFlags = NIF_ICON | NIF_TIP;
  data.hIcon = form.Native().smallIcon
                   ? form.Native().smallIcon.get()
                   : LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  CopyWide(data.szTip, form.Caption());
  impl_->added = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
  if (!impl_->added) {
    std::fprintf(stderr,
                 "velquor-location-optimizer: no notification area: the tray icon could not be "
                 "added (the measuring goes on)\n");
    std::fflush(stderr);
  }
}

TNotifier::~TNotifier() {
  if (impl_->added) Shell_NotifyIconW(NIM_DELETE, &impl_->data);
}

bool TNotifier::Show(const TNotification& notification) {
  if (!impl_->added) return false;
  NOTIFYICONDATAW data = impl_->data;
  data.uFlags = NIF_INFO;
  CopyWide(data.szInfoTitle, notification.summary);
  CopyWide(data.szInfo, notification.body);
  data.dwInfoFlags = notification.critical ? NIIF_ERROR : NIIF_WARNING;
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

}  // namespace vq
