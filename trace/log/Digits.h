#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

// Every reading of decimal digits in a log line: the plain one the general scanner uses, and
// the word-at-a-time one the plain-row scanners use, which must agree with it.

namespace vq::trace {

// Plain decimal digits, nothing else, at most `maxDigits` of them.
inline std::optional<std::uint64_t> ParseDecimal(std::string_view text, int maxDigits) {
  if (text.empty() || text.size() > static_cast<std::size_t>(maxDigits)) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    const unsigned digit = static_cast<unsigned char>(c) - static_cast<unsigned>('0');
    if (digit > 9) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

// The bytes at `p` as one word, the first byte lowest, whatever the machine's byte order:
// that is what the arithmetic below counts on. sizeof(Word) bytes must be readable there.
template <typename Word>
inline Word LoadText(const char* p) {
  Word word = 0;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::big) {
    Word swapped = 0;
    for (std::size_t i = 0; i < sizeof word; ++i) {
      swapped |= static_cast<Word>(((word >> (8 * i)) & 0xFF) << (8 * (sizeof word - 1 - i)));
    }
    word = swapped;
  }
  return word;
}

// Per byte of eight bytes of text, a high nibble set where the byte is no digit. Each byte on
// its own: no carry runs from one into the next.
constexpr std::uint64_t NonDigitBytes(std::uint64_t text) {
  const std::uint64_t x = text ^ 0x3030303030303030ull;  // a digit byte becomes 0..9
  // A byte above 9 has a high nibble of its own, or gets one from adding 6 to its low one.
  return (x | ((x & 0x0F0F0F0F0F0F0F0Full) + 0x0606060606060606ull)) & 0xF0F0F0F0F0F0F0F0ull;
}

// How many digits the eight bytes of text start with.
constexpr int LeadingDigits(std::uint64_t text) {
  return std::countr_zero(NonDigitBytes(text)) / 8;
}

// The number that the first `n` bytes of `text` write, n from 1 to the word's size, all
// digits: pairs of digits, then pairs of those, added up side by side in the word.
template <typename Word>
constexpr Word DigitsValue(Word text, unsigned n) {
  static_assert(sizeof(Word) == 4 || sizeof(Word) == 8);
  constexpr unsigned Bits = 8 * sizeof(Word);
  // The digits to the top of the word, zeros (leading zero digits) below them.
  const Word d =
      static_cast<Word>((text ^ static_cast<Word>(0x3030303030303030ull)) << (Bits - 8 * n));
  const Word pairs =
      static_cast<Word>((d * 10 + (d >> 8)) & static_cast<Word>(0x00FF00FF00FF00FFull));
  const Word quads =
      static_cast<Word>((pairs * 100 + (pairs >> 16)) & static_cast<Word>(0x0000FFFF0000FFFFull));
  if constexpr (sizeof(Word) == 4) {
    return quads;
  } else {
    return (quads * 10000 + (quads >> 32)) & 0xFFFFFFFFull;
  }
}

// The digits at `p`, as many as there are before `end` (none: 0), read into `value`; returns
// the first byte after them. Eight bytes at a time where eight can be read: a row's numbers
// are short, and a test per byte costs more than the arithmetic on the whole word.
inline const char* ReadDigitsAt(const char* p, const char* end, std::uint64_t& value) {
  if (end - p >= 8) {
    const auto text = LoadText<std::uint64_t>(p);
    const int digits = LeadingDigits(text);
    if (digits < 8) {
      value = digits == 0 ? 0 : DigitsValue(text, static_cast<unsigned>(digits));
      return p + digits;
    }
  }
  std::uint64_t v = 0;
  unsigned digit = 0;
  while (p < end && (digit = static_cast<unsigned char>(*p) - static_cast<unsigned>('0')) <= 9) {
    v = v * 10 + digit;
    ++p;
  }
  value = v;
  return p;
}

}  // namespace vq::trace
