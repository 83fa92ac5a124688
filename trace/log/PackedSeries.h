#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace vq::trace {

// One series' latencies over a chunk of rows, packed once the chunk is complete: a byte per
// value above a base chosen per group of rows, with the few values that do not fit kept in
// order beside; as they are where that would not be smaller. A log's latencies stay within a
// few hundred ms of each other for minutes on end, so nearly every value fits its byte.
class PackedSeries {
 public:
  static constexpr std::size_t GroupRows = 256;
  static constexpr std::size_t MaxValues = 1 << 16;

  PackedSeries() = default;
  // Packs `n` values (at most MaxValues).
  static PackedSeries Pack(const std::uint16_t* values, std::size_t n);

  std::size_t Size() const { return size_; }
  std::uint16_t At(std::size_t i) const;
  // Writes the `count` values from `from` on to `out`.
  void Read(std::size_t from, std::size_t count, std::uint16_t* out) const;
  // The bytes it holds on the heap.
  std::size_t MemoryBytes() const;
  // Whether the values are kept as they are, packing them would not have been smaller.
  bool IsRaw() const { return !raw_.empty(); }

 private:
  // A code for a value that does not fit its group's byte: the value is the group's next one
  // among the escaped.
  static constexpr std::uint8_t Escape = 0xFF;
  struct Group {
    std::uint16_t base;
    std::uint16_t firstEscape;  // index of its first escaped value; fewer than half escape
  };

  // The escaped values of group g before row i of it.
  std::size_t EscapesBefore(std::size_t g, std::size_t i) const;

  std::size_t size_ = 0;
  std::vector<std::uint16_t> raw_;
  std::unique_ptr<std::uint8_t[]> codes_;  // a byte a value, where packed
  std::vector<Group> groups_;  // one per GroupRows rows, and one more where the escapes end
  std::vector<std::uint16_t> escapes_;
};

}  // namespace vq::trace
