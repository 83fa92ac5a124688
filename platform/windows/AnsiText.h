#pragma once

#include <string>
#include <string_view>

namespace vq {

// The program's 8-bit text is in the system's ANSI code page; the system's wide-character
// calls take and give UTF-16.
std::wstring WideFromAnsi(std::string_view text);
std::string AnsiFromWide(std::wstring_view text);

}  // namespace vq
