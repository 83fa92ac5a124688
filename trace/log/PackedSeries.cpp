#include "trace/log/PackedSeries.h"

#include <algorithm>

namespace vq::trace {
namespace {

// The highest step above its base a byte holds; the code above it is the escape.
constexpr unsigned HighestStep = 0xFE;

bool Escapes(std::uint16_t value, std::uint16_t base) {
  return static_cast<std::uint16_t>(value - base) > HighestStep;
}

std::size_t EscapedUnder(const std::uint16_t* v, std::size_t n, std::uint16_t base) {
  std::size_t escaped = 0;
  for (std::size_t i = 0; i < n; ++i) escaped += Escapes(v[i], base) ? 1 : 0;
  return escaped;
}

struct GroupChoice {
  std::uint16_t base;
  bool escapes;  // whether any value escapes under it
};

// The base under which the fewest of a group's values escape. A 0 (nothing measured yet)
// starts a log, before the first answer: it fits where every value is below a byte, and
// escapes otherwise rather than pulling the base down to it.
GroupChoice ChooseBase(const std::uint16_t* v, std::size_t n) {
  // Compared as signed, shifted by half the range, the order is the same: the vector units of
  // every x86-64 compare 16-bit values that way only.
  std::int16_t lowestSigned = 0x7FFF;
  std::int16_t lowestLessOneSigned = 0x7FFF;  // a 0 wraps round to the top and is left out
  std::int16_t highestSigned = -0x8000;
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<std::int16_t>(v[i] ^ 0x8000u);
    lowestSigned = std::min(lowestSigned, x);
    lowestLessOneSigned =
        std::min(lowestLessOneSigned, static_cast<std::int16_t>((v[i] - 1u) ^ 0x8000u));
    highestSigned = std::max(highestSigned, x);
  }
  const auto unsign = [](std::int16_t x) { return static_cast<std::uint16_t>(x ^ 0x8000); };
  const std::uint16_t lowest = unsign(lowestSigned);
  const std::uint16_t lowestLessOne = unsign(lowestLessOneSigned);
  const std::uint16_t highest = unsign(highestSigned);
  if (highest <= HighestStep) return {0, false};
  const auto lowestAnswer = static_cast<std::uint16_t>(lowestLessOne + 1);
  if (static_cast<unsigned>(highest - lowestAnswer) <= HighestStep) {
    return {lowestAnswer, lowest == 0};
  }
  // Values far apart: a spike among steady ones, or steady ones around a long spike. The byte
  // starts at the lowest or ends at the highest, whichever leaves fewer out.
  const auto top = static_cast<std::uint16_t>(highest - HighestStep);
  return {EscapedUnder(v, n, top) < EscapedUnder(v, n, lowestAnswer) ? top : lowestAnswer, true};
}

}  // namespace

PackedSeries PackedSeries::Pack(const std::uint16_t* values, std::size_t n) {
  PackedSeries packed;
  packed.size_ = n;
  const std::size_t groups = (n + GroupRows - 1) / GroupRows;
  // Packed, it must leave room below the raw size for its escaped values.
  const std::size_t fixedBytes = n + (groups + 1) * sizeof(Group);
  const std::size_t rawBytes = n * sizeof(std::uint16_t);
  packed.codes_ = std::make_unique_for_overwrite<std::uint8_t[]>(n);
  packed.groups_.resize(groups + 1);
  std::vector<std::uint16_t> escaped;
  for (std::size_t g = 0; g < groups; ++g) {
    const std::size_t first = g * GroupRows;
    const std::size_t rows = std::min(GroupRows, n - first);
    const std::uint16_t* v = values + first;
    std::uint8_t* code = packed.codes_.get() + first;
    const GroupChoice choice = ChooseBase(v, rows);
    const std::uint16_t base = choice.base;
    packed.groups_[g] = {base, static_cast<std::uint16_t>(escaped.size())};
    if (!choice.escapes) {
      for (std::size_t i = 0; i < rows; ++i) code[i] = static_cast<std::uint8_t>(v[i] - base);
      continue;
    }
    for (std::size_t i = 0; i < rows; ++i) {
      const bool escapes = Escapes(v[i], base);
      code[i] = escapes ? Escape : static_cast<std::uint8_t>(v[i] - base);
      if (escapes) escaped.push_back(v[i]);
    }
    if (fixedBytes + escaped.size() * sizeof(std::uint16_t) >= rawBytes) {
      PackedSeries raw;
      raw.size_ = n;
      raw.raw_.assign(values, values + n);
      return raw;
    }
  }
  packed.groups_[groups] = {0, static_cast<std::uint16_t>(escaped.size())};
  packed.escapes_.assign(escaped.begin(), escaped.end());  // no spare room
  return packed;
}

std::size_t PackedSeries::EscapesBefore(std::size_t g, std::size_t i) const {
  const std::uint8_t* code = codes_.get() + g * GroupRows;
  return static_cast<std::size_t>(std::count(code, code + i, Escape));
}

std::uint16_t PackedSeries::At(std::size_t i) const {
  if (!raw_.empty()) return raw_[i];
  const std::size_t g = i / GroupRows;
  const std::uint8_t code = codes_[i];
  if (code != Escape) return static_cast<std::uint16_t>(groups_[g].base + code);
  return escapes_[groups_[g].firstEscape + EscapesBefore(g, i % GroupRows)];
}

void PackedSeries::Read(std::size_t from, std::size_t count, std::uint16_t* out) const {
  if (!raw_.empty()) {
    std::copy_n(raw_.data() + from, count, out);
    return;
  }
  const std::size_t end = from + count;
  while (from < end) {
    const std::size_t g = from / GroupRows;
    const std::size_t rows = std::min(end, (g + 1) * GroupRows) - from;
    const Group& group = groups_[g];
    const std::uint8_t* code = codes_.get() + from;
    const std::uint16_t base = group.base;
    for (std::size_t i = 0; i < rows; ++i) out[i] = static_cast<std::uint16_t>(base + code[i]);
    if (groups_[g + 1].firstEscape != group.firstEscape) {
      const std::uint16_t* escaped =
          escapes_.data() + group.firstEscape + EscapesBefore(g, from % GroupRows);
      for (std::size_t i = 0; i < rows; ++i) {
        if (code[i] == Escape) out[i] = *escaped++;
      }
    }
    out += rows;
    from += rows;
  }
}

std::size_t PackedSeries::MemoryBytes() const {
  return raw_.capacity() * sizeof(std::uint16_t) + (codes_ ? size_ : 0) +
         groups_.capacity() * sizeof(Group) + escapes_.capacity() * sizeof(std::uint16_t);
}

}  // namespace vq::trace
