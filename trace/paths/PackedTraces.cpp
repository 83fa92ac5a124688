/*
 * Packs path traces into byte blocks and unpacks them back into equal records. push_back encodes a
 * trace into scratch_ and copies the bytes into the last block, recording in entries_ its time,
 * line and where its bytes start; texts are replaced by ids into a shared table. Readers such as
 * Reached, Answer and LocationId walk only the first fields of those bytes, and SetNotReached
 * edits the flags byte in place. Numbers are LEB128-style varints, signed ones zigzag-mapped
 * first, so the byte layout written by push_back must match the order operator[] and FlagsAt read.
 */
#include "trace/paths/PackedTraces.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numeric>
#include <stdexcept>

namespace vq::trace {
namespace {

// No round trip of a probe that the prober waits for comes near this many microseconds.
constexpr std::uint64_t MaxRttUs = 60'000'000;
// A round trip's code: none answered, the exact double follows, or microseconds + 2.
constexpr std::uint64_t NoRtt = 0;
constexpr std::uint64_t RawRtt = 1;
constexpr std::uint64_t RttUsBase = 2;

// Low bit of a hop's flags byte: four address bytes follow the flags.
constexpr std::uint8_t HopAddressBit = 1;
constexpr int HopAnswerShift = 1;  // 0: none, else the answer + 1

// Writes seven bits per byte, lowest first, with the top bit set on every byte but the last: 300
// becomes 0xAC 0x02.
void PutVarint(std::vector<std::uint8_t>& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<std::uint8_t>(value | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<std::uint8_t>(value));
}

// Reads back what PutVarint wrote and leaves `at` just past the last byte; it does not check for
// the end of the data.
std::uint64_t GetVarint(const std::uint8_t*& at) {
  std::uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    const std::uint8_t byte = *at++;
    value |= std::uint64_t{byte & 0x7Fu} << shift;
    if ((byte & 0x80) == 0) return value;
  }
}

// Advances past one varint without decoding it, for callers that want a later field.
void SkipVarint(const std::uint8_t*& at) {
  while ((*at++ & 0x80) != 0) {
  }
}

// Maps small negative and positive numbers alike to small codes: 0, -1, 1, -2 become 0, 1, 2, 3,
// and an offset of -300 minutes becomes 599.
std::uint64_t Zigzag(std::int64_t value) {
  return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}

// The inverse of Zigzag: 599 gives back -300.
std::int64_t Unzigzag(std::uint64_t value) {
  return static_cast<std::int64_t>(value >> 1) ^ -static_cast<std::int64_t>(value & 1);
}

// Whole microseconds that read back as exactly the same double, sign and all; none for a
// round trip the prober does not write (more decimals, or out of range).
std::optional<std::uint64_t> WholeMicroseconds(double ms) {
  // The negated test also turns away NaN; the upper bound is MaxRttUs expressed in milliseconds.
  if (!(ms >= 0) || ms > static_cast<double>(MaxRttUs) / 1000) return std::nullopt;
  const auto us = static_cast<std::uint64_t>(std::llround(ms * 1000));
  const double back = static_cast<double>(us) / 1000;
  // Bits are compared, not values, so -0.0 (equal to 0.0 by value) and 12.3456 (which rounds to
  // 12346 and reads back differently) both fall to the raw form.
  if (std::bit_cast<std::uint64_t>(back) != std::bit_cast<std::uint64_t>(ms)) return std::nullopt;
  return us;
}

// A round trip of 12.345 ms is written as the varint 12347; one that fails WholeMicroseconds costs
// a code byte plus its eight raw bytes.
void PutRtt(std::vector<std::uint8_t>& out, const std::optional<double>& rtt) {
  if (!rtt) {
    PutVarint(out, NoRtt);
    return;
  }
  if (const auto us = WholeMicroseconds(*rtt)) {
    PutVarint(out, *us + RttUsBase);
    return;
  }
  PutVarint(out, RawRtt);
  const auto bits = std::bit_cast<std::uint64_t>(*rtt);
  for (int byte = 0; byte < 8; ++byte) out.push_back(static_cast<std::uint8_t>(bits >> 8 * byte));
}

std::optional<double> GetRtt(const std::uint8_t*& at) {
  const std::uint64_t code = GetVarint(at);
  if (code == NoRtt) return std::nullopt;
  if (code == RawRtt) {
    std::uint64_t bits = 0;
    // The eight bytes are little-endian, matching the order PutRtt wrote them.
    for (int byte = 0; byte < 8; ++byte) bits |= std::uint64_t{*at++} << 8 * byte;
    return std::bit_cast<double>(bits);
  }
  // Dividing the whole microseconds by 1000 gives exactly the double that WholeMicroseconds
  // checked when writing.
  return static_cast<double>(code - RttUsBase) / 1000;
}

}  // namespace

// Equal texts share one id, assigned in order of first appearance, so ids are indices into texts_.
std::uint32_t PackedTraces::TextId(const std::string& text) {
  const auto [found, added] = textIds_.try_emplace(text, static_cast<std::uint32_t>(texts_.size()));
  if (added) {
    texts_.push_back(text);
    // An estimate for BytesHeld: the text is stored twice, in texts_ and as the map key, plus a
    // fixed allowance per entry.
    textBytes_ += text.capacity() * 2 + sizeof(std::string) * 2 + 32;
  }
  return found->second;
}

void PackedTraces::push_back(const PathTrace& trace) {
  std::vector<std::uint8_t>& out = scratch_;
  out.clear();
  // The order written here (offset, location, host, address, flags) is what FlagsAt and LocationId
  // skip through by position.
  PutVarint(out, Zigzag(trace.utcOffsetMinutes));
  PutVarint(out, TextId(trace.location));
  PutVarint(out, TextId(trace.host));
  PutVarint(out, TextId(trace.address));
  // The trigger fills the two low bits, read back with the mask 3; bit 2 is icmp, and bits 3 to 5
  // are the named flags.
  std::uint8_t flags = static_cast<std::uint8_t>(trace.trigger);
  if (trace.icmp) flags |= 1 << 2;
  if (trace.reached) flags |= ReachedBit;
  if (trace.answer) flags |= AnswerBit;
  // Only the port-unreachable answer sets the extra bit; an answer without it reads back as a
  // datagram.
  if (trace.answer == ServerAnswer::PortUnreachable) flags |= PortUnreachableBit;
  out.push_back(flags);
  PutVarint(out, static_cast<std::uint64_t>(trace.unmatched));
  PutVarint(out, trace.hops.size());
  for (const PathHop& hop : trace.hops) {
    PutVarint(out, static_cast<std::uint64_t>(hop.ttl));
    std::uint8_t hopFlags = 0;
    const std::optional<std::uint32_t> address =
        hop.address ? DottedIPv4(*hop.address) : std::nullopt;
    // The reader takes only addresses that read back as the same text.
    if (hop.address && !address) throw std::invalid_argument("hop address not dotted IPv4");
    // Example: an address and a hop answer of value 2 give flags 1 | (3 << 1) = 7; 0 in the answer
    // bits means no answer.
    if (address) hopFlags |= HopAddressBit;
    if (hop.answer)
      hopFlags |= static_cast<std::uint8_t>((static_cast<int>(*hop.answer) + 1) << HopAnswerShift);
    out.push_back(hopFlags);
    if (address) {
      // The address goes little-endian, four bytes fixed, with no varint.
      for (int byte = 0; byte < 4; ++byte)
        out.push_back(static_cast<std::uint8_t>(*address >> 8 * byte));
    }
    PutVarint(out, hop.rttMs.size());
    for (const std::optional<double>& rtt : hop.rttMs) PutRtt(out, rtt);
  }

  // A trace goes to a fresh block when the last one lacks room, so a block never grows past its
  // reserve and never reallocates; a trace bigger than BlockBytes gets a block of its own size.
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < out.size()) {
    blocks_.emplace_back().reserve(std::max(BlockBytes, out.size()));
  }
  std::vector<std::uint8_t>& block = blocks_.back();
  // The entry is recorded before the copy, so `at` is the block's size before this trace's bytes.
  entries_.push_back({trace.time, trace.line, static_cast<std::uint32_t>(blocks_.size() - 1),
                      static_cast<std::uint32_t>(block.size())});
  block.insert(block.end(), out.begin(), out.end());
}

const std::uint8_t* PackedTraces::BytesOf(std::size_t i) const {
  const Entry& entry = entries_[i];
  return blocks_[entry.block].data() + entry.at;
}

const std::uint8_t* PackedTraces::FlagsAt(std::size_t i) const {
  const std::uint8_t* at = BytesOf(i);
  // Skips the offset and the three text ids to land on the flags byte.
  for (int field = 0; field < 4; ++field) SkipVarint(at);
  return at;
}

std::uint32_t PackedTraces::LocationId(std::size_t i) const {
  const std::uint8_t* at = BytesOf(i);
  // Skips the zigzagged offset; the location id is the next field.
  SkipVarint(at);
  return static_cast<std::uint32_t>(GetVarint(at));
}

std::optional<ServerAnswer> PackedTraces::Answer(std::size_t i) const {
  const std::uint8_t flags = Flags(i);
  if ((flags & AnswerBit) == 0) return std::nullopt;
  return (flags & PortUnreachableBit) != 0 ? ServerAnswer::PortUnreachable : ServerAnswer::Datagram;
}

void PackedTraces::SetNotReached(std::size_t i) {
  const Entry& entry = entries_[i];
  // The byte's position within its block is needed because the block can only be written through
  // the non-const vector.
  const std::size_t at = static_cast<std::size_t>(FlagsAt(i) - blocks_[entry.block].data());
  // Clearing the answer bits too makes Answer and operator[] report no answer along with not
  // reached.
  blocks_[entry.block][at] &=
      static_cast<std::uint8_t>(~(ReachedBit | AnswerBit | PortUnreachableBit));
}

PathTrace PackedTraces::operator[](std::size_t i) const {
  const Entry& entry = entries_[i];
  const std::uint8_t* at = BytesOf(i);
  PathTrace trace;
  trace.time = entry.time;
  trace.line = entry.line;
  trace.utcOffsetMinutes = static_cast<int>(Unzigzag(GetVarint(at)));
  trace.location = texts_[GetVarint(at)];
  trace.host = texts_[GetVarint(at)];
  trace.address = texts_[GetVarint(at)];
  const std::uint8_t flags = *at++;
  // Fields are read in exactly the order push_back wrote them; a change to one must be made in
  // both.
  trace.trigger = static_cast<PathTrigger>(flags & 3);
  trace.icmp = (flags & 1 << 2) != 0;
  trace.reached = (flags & ReachedBit) != 0;
  if ((flags & AnswerBit) != 0) {
    trace.answer =
        (flags & PortUnreachableBit) != 0 ? ServerAnswer::PortUnreachable : ServerAnswer::Datagram;
  }
  trace.unmatched = static_cast<int>(GetVarint(at));
  trace.hops.resize(GetVarint(at));
  for (PathHop& hop : trace.hops) {
    hop.ttl = static_cast<int>(GetVarint(at));
    const std::uint8_t hopFlags = *at++;
    if ((hopFlags & HopAddressBit) != 0) {
      std::uint32_t address = 0;
      for (int byte = 0; byte < 4; ++byte) address |= std::uint32_t{*at++} << 8 * byte;
      hop.address = DottedIPv4Text(address);
    }
    if (const int answer = hopFlags >> HopAnswerShift; answer != 0) {
      hop.answer = static_cast<HopAnswer>(answer - 1);
    }
    hop.rttMs.resize(GetVarint(at));
    for (std::optional<double>& rtt : hop.rttMs) rtt = GetRtt(at);
  }
  return trace;
}

bool PackedTraces::IsSortedByTime() const {
  // Uses the time kept in the entries, so no trace is unpacked.
  return std::is_sorted(entries_.begin(), entries_.end(),
                        [](const Entry& x, const Entry& y) { return x.time < y.time; });
}

PackedTraces PackedTraces::SortedByTime() const {
  std::vector<std::size_t> order(size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Sorts indices rather than traces; the stable sort keeps equal times in their order here.
  std::stable_sort(order.begin(), order.end(),
                   [this](std::size_t x, std::size_t y) { return Time(x) < Time(y); });
  PackedTraces sorted;
  // Each trace is unpacked and packed again, so text ids in the sorted store are assigned afresh
  // in the new order.
  for (const std::size_t i : order) sorted.push_back((*this)[i]);
  return sorted;
}

std::size_t PackedTraces::BytesHeld() const {
  std::size_t bytes = entries_.size() * sizeof(Entry) + textBytes_;
  // Counts the blocks' used bytes, not their capacity.
  for (const auto& block : blocks_) bytes += block.size();
  return bytes;
}

}  // namespace vq::trace
