#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "trace/log/LocalTime.h"
#include "trace/paths/PathRecord.h"

namespace vq::trace {

// A record as read from the path log, with where it stands in the file.
struct PathTrace : PathRecord {
  std::uint64_t line = 0;  // 1-based line number in the file

  bool operator==(const PathTrace&) const = default;
};

// Traces held packed: a year of rounds is millions of them, and as records (a string per
// text, a vector per hop) they took several times the file. Each trace is a few bytes per
// hop: its texts once per store, addresses as numbers, round trips in whole microseconds
// where the line had them so (every line the prober writes), and comes back as the same
// record it went in as.
class PackedTraces {
 public:
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() { *this = PackedTraces(); }

  void push_back(const PathTrace& trace);
  // The trace as it went in.
  PathTrace operator[](std::size_t i) const;
  PathTrace front() const { return (*this)[0]; }
  PathTrace back() const { return (*this)[size() - 1]; }

  // Fields read without unpacking the trace.
  LocalSeconds Time(std::size_t i) const { return entries_[i].time; }
  std::uint64_t Line(std::size_t i) const { return entries_[i].line; }
  bool Reached(std::size_t i) const { return (Flags(i) & ReachedBit) != 0; }
  std::optional<ServerAnswer> Answer(std::size_t i) const;
  std::string_view Location(std::size_t i) const { return texts_[LocationId(i)]; }
  // The same for every trace of one location label in this store.
  std::uint32_t LocationId(std::size_t i) const;
  // Takes the trace as not having reached its server, nor its answer.
  void SetNotReached(std::size_t i);

  // The same traces ordered by time, equal times in their order here.
  PackedTraces SortedByTime() const;
  bool IsSortedByTime() const;

  // What the traces take, their texts included; the last block's room to grow is not counted.
  std::size_t BytesHeld() const;

  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = PathTrace;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = PathTrace;
    const_iterator(const PackedTraces* traces, std::size_t i) : traces_(traces), i_(i) {}
    PathTrace operator*() const { return (*traces_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return i_ == other.i_; }

   private:
    const PackedTraces* traces_;
    std::size_t i_;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

 private:
  static constexpr std::uint8_t ReachedBit = 1 << 3;
  static constexpr std::uint8_t AnswerBit = 1 << 4;
  static constexpr std::uint8_t PortUnreachableBit = 1 << 5;
  // A trace's bytes never span two blocks.
  static constexpr std::size_t BlockBytes = 1 << 20;

  struct Entry {
    LocalSeconds time;
    std::uint64_t line;
    std::uint32_t block;
    std::uint32_t at;  // where its bytes start in the block
  };

  std::uint32_t TextId(const std::string& text);
  const std::uint8_t* BytesOf(std::size_t i) const;
  // The trace's flags byte, after its offset and three text ids.
  const std::uint8_t* FlagsAt(std::size_t i) const;
  std::uint8_t Flags(std::size_t i) const { return *FlagsAt(i); }

  // Entries in a deque and bytes in blocks that are never grown past what they were made
  // for: growing never copies what is held, nor needs twice the room for a moment.
  std::deque<Entry> entries_;
  std::vector<std::vector<std::uint8_t>> blocks_;
  std::vector<std::string> texts_;
  std::unordered_map<std::string, std::uint32_t> textIds_;
  std::size_t textBytes_ = 0;
  std::vector<std::uint8_t> scratch_;
};

}  // namespace vq::trace
