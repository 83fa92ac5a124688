/*
 * Validates UTF-8 and converts log text to it. IsUtf8 walks the text one SequenceLength at a time.
 * Utf8FromLogText returns valid input unchanged; otherwise it maps each byte through Windows-1252
 * and encodes it with AppendUtf8. TerminalText decodes that output with CodePoint and replaces
 * control and bidirectional-control code points with U+FFFD.
 */
#include "text/Utf8.h"

#include <algorithm>
#include <cstdint>

namespace vq::text {
namespace {

constexpr char32_t Replacement = 0xFFFD;

// Windows-1252 from 0x80 to 0x9F; above that it agrees with Latin-1.
constexpr char32_t Cp1252High[32] = {
    0x20AC,      Replacement, 0x201A, 0x0192, 0x201E, 0x2026,      0x2020, 0x2021,
    0x02C6,      0x2030,      0x0160, 0x2039, 0x0152, Replacement, 0x017D, Replacement,
    Replacement, 0x2018,      0x2019, 0x201C, 0x201D, 0x2022,      0x2013, 0x2014,
    0x02DC,      0x2122,      0x0161, 0x203A, 0x0153, Replacement, 0x017E, 0x0178};

// Code points below U+10000: all that Windows-1252 reaches.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The length of the well-formed UTF-8 sequence at `i`, or 0.
std::size_t SequenceLength(std::string_view s, std::size_t i) {
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(s[at]); };
  const std::uint8_t b = byte(i);
  if (b < 0x80) return 1;
  std::size_t length = 0;
  // Continuation bytes must be 80..BF. The second byte's range narrows after E0 and F0 (no
  // overlong forms), ED (no surrogates) and F4 (nothing above U+10FFFF).
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the text counts as malformed.
  if (i + length > s.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

// The code point of the well-formed sequence of `length` bytes at `i`.
char32_t CodePoint(std::string_view s, std::size_t i, std::size_t length) {
  const auto byte = [&](std::size_t at) { return static_cast<std::uint8_t>(s[at]); };
  if (length == 1) return byte(i);
  // 0x7F >> length keeps the lead byte's payload: 0x0F for length 3. So E2 82 AC gives 2, then (2
  // << 6) | 2 = 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
  char32_t c = byte(i) & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (byte(i + k) & 0x3F);
  return c;
}

bool IsControl(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

}  // namespace

bool IsUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = SequenceLength(bytes, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string Utf8FromLogText(std::string_view bytes) {
  if (IsUtf8(bytes)) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    const auto b = static_cast<std::uint8_t>(c);
    if (b < 0x80) {
      out += c;
    } else if (b < 0xA0) {
      AppendUtf8(out, Cp1252High[b - 0x80]);
    } else {
      // Bytes A0..FF are Latin-1, whose code point equals the byte: 0xE9 becomes C3 A9.
      AppendUtf8(out, b);
    }
  }
  return out;
}

std::string TerminalText(std::string_view bytes) {
  const bool plain = std::all_of(bytes.begin(), bytes.end(), [](char c) {
    return static_cast<std::uint8_t>(c) >= 0x20 && static_cast<std::uint8_t>(c) < 0x7F;
  });
  // Printable ASCII needs neither recoding nor replacement.
  if (plain) return std::string(bytes);
  const std::string utf8 = Utf8FromLogText(bytes);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    // utf8 is valid here, so length is never 0 and the loop always advances.
    const std::size_t length = SequenceLength(utf8, i);
    if (IsControl(CodePoint(utf8, i, length))) {
      out += Utf8Replacement;
    } else {
      out.append(utf8, i, length);
    }
    i += length;
  }
  return out;
}

}  // namespace vq::text
