#include "platform/RegionalSettings.h"

#include <windows.h>

#include "platform/common/PlatformText.h"
#include "platform/windows/AnsiText.h"

namespace vq {
namespace {

// The user's setting for one locale item, with the user's own overrides; empty when the
// system has none.
std::wstring UserLocaleInfo(LCTYPE item) {
  const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, nullptr, 0);
  if (length <= 0) return {};
  std::wstring value(static_cast<std::size_t>(length), L'\0');
  GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, value.data(), length);
  value.resize(static_cast<std::size_t>(length - 1));
  return value;
}

}  // namespace

RegionalSettings RegionalSettings::FromUser() {
  return FromPattern(AnsiFromWide(UserLocaleInfo(LOCALE_SSHORTDATE)),
                     AnsiFromWide(UserLocaleInfo(LOCALE_STIME)));
}

std::string RegionalSettings::FormatShortDate(const LocalDateTime& when) const {
  SYSTEMTIME date{};
  date.wYear = static_cast<WORD>(when.year);
  date.wMonth = static_cast<WORD>(when.month);
  date.wDay = static_cast<WORD>(when.day);
  const std::wstring pattern = WideFromAnsi(shortDatePattern_);
  // The system's own formatter reads the pattern exactly as the user's setting means it,
  // names of days and months included. Without a pattern, the locale's own short date.
  const DWORD flags = pattern.empty() ? DATE_SHORTDATE : 0;
  const wchar_t* format = pattern.empty() ? nullptr : pattern.c_str();
  const int length =
      GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, flags, &date, format, nullptr, 0, nullptr);
  if (length <= 0) return {};
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, flags, &date, format, text.data(), length, nullptr);
  text.resize(static_cast<std::size_t>(length - 1));
  return AnsiFromWide(text);
}

// Characters, not bytes: in a double-byte code page one character takes two.
std::size_t CharacterCount(const std::string& text) {
  return WideFromAnsi(text).size();
}

}  // namespace vq
