#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "trace/log/PackedSeries.h"

namespace vq::trace {

// A log names seven series, each twice in its header: the latency column and the drop column.
inline constexpr int SeriesCount = 7;
using RowIndex = std::uint32_t;

// The latencies of every row, seven series, in chunks of rows: the chunk being filled as it
// is, every one before it packed (PackedSeries) the moment it is full. A store that takes
// over another's rows closes its own last chunk short, so chunks are found by their first
// row; no row is ever moved or packed twice.
class LatencyStore {
 public:
  static constexpr RowIndex DefaultChunkRows = 1 << 16;

  // `chunkRows`: at most PackedSeries::MaxValues; a smaller one only to try the chunks'
  // edges on small logs.
  explicit LatencyStore(RowIndex chunkRows = DefaultChunkRows);

  RowIndex Rows() const { return fillingFirst_ + filled_; }
  std::uint16_t At(int k, RowIndex row) const {
    if (row >= fillingFirst_) return filling_[Slot(k, row - fillingFirst_)];
    const std::size_t c = ChunkOf(row);
    return chunks_[c].series[static_cast<std::size_t>(k)].At(row - firstRows_[c]);
  }
  // Writes the latencies of series k in rows [row, row + count) to `out`; they must exist.
  void Read(int k, RowIndex row, RowIndex count, std::uint16_t* out) const;

  void Append(const std::array<std::uint16_t, SeriesCount>& latency) {
    if (!filling_) StartFilling();
    for (int k = 0; k < SeriesCount; ++k) filling_[Slot(k, filled_)] = latency[k];
    if (++filled_ == chunkRows_) PackFilled();
  }
  // Takes over the rows of `later` behind this one's, and leaves it empty.
  void Append(LatencyStore&& later);
  // Frees the packed chunks whose rows all come before `row`: a reader that has counted them
  // reads on in bounded memory. Their rows are not to be read again.
  void ForgetBefore(RowIndex row);
  // Packs the chunk being filled as it is, short: a store read on a thread of its own leaves
  // nothing to pack to the store that takes it over.
  void PackFilling() {
    if (filled_ > 0) PackFilled();
    filling_.reset();
  }

  // What it holds on the heap.
  std::size_t MemoryBytes() const;
  RowIndex ChunkRows() const { return chunkRows_; }

 private:
  struct Chunk {
    std::array<PackedSeries, SeriesCount> series;
  };

  std::size_t Slot(int k, RowIndex i) const { return static_cast<std::size_t>(k) * chunkRows_ + i; }
  // The packed chunk that holds `row`, one before the filling one.
  std::size_t ChunkOf(RowIndex row) const;
  void StartFilling();
  void PackFilled();

  RowIndex chunkRows_;
  std::vector<Chunk> chunks_;
  std::vector<RowIndex> firstRows_;  // of each packed chunk
  // The chunk being filled, series after series, chunkRows_ each; kept for the next chunk.
  std::unique_ptr<std::uint16_t[]> filling_;
  RowIndex fillingFirst_ = 0;
  RowIndex filled_ = 0;
  std::size_t forgotten_ = 0;  // the packed chunks freed, from the first on
};

}  // namespace vq::trace
