/*
 * Converts text between the system's ANSI code page and UTF-16 in two passes: the first call only
 * measures the result, and the second fills a buffer of exactly that size.
 */
#include "platform/windows/AnsiText.h"

#include <windows.h>

namespace vq {

std::wstring WideFromAnsi(std::string_view text) {
  // Empty input returns at once, because a zero length would make the measuring call fail.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // The explicit size, rather than -1, keeps any terminating null out of the count, so the result
  // needs no trimming.
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string AnsiFromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_ACP, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, 0, text.data(), size, ansi.data(), length, nullptr, nullptr);
  return ansi;
}

}  // namespace vq
