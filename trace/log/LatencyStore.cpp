/*
 * Keeps latencies in chunks of rows. Append fills a flat buffer laid out series after series, and
 * PackFilled turns it into one PackedSeries per series and records the chunk's first row. Rows at
 * or past fillingFirst_ are read straight from the buffer, and earlier rows are found by a binary
 * search over the recorded first rows. Append(LatencyStore&&) moves another store's packed chunks
 * behind this one's, with their first rows shifted. ForgetBefore empties whole chunks from the
 * front but keeps their entries, so chunk indices and first rows stay valid.
 */
#include "trace/log/LatencyStore.h"

#include <algorithm>

namespace vq::trace {

// A size of 0 could never fill a chunk, because filled_ is incremented before the compare; above
// MaxValues a PackedSeries could not hold a chunk.
LatencyStore::LatencyStore(RowIndex chunkRows)
    : chunkRows_(std::clamp<RowIndex>(chunkRows, 1, PackedSeries::MaxValues)) {}

// upper_bound finds the first chunk starting after `row`, and the chunk before it holds the row:
// with first rows {0, 65536, 100000}, row 70000 gives index 2, so chunk 1. The row must lie before
// fillingFirst_, or the subtraction underflows.
std::size_t LatencyStore::ChunkOf(RowIndex row) const {
  return static_cast<std::size_t>(std::upper_bound(firstRows_.begin(), firstRows_.end(), row) -
                                  firstRows_.begin()) -
         1;
}

void LatencyStore::Read(int k, RowIndex row, RowIndex count, std::uint16_t* out) const {
  const RowIndex end = row + count;
  if (row < fillingFirst_) {
    // A chunk closed short by Append can hold fewer than chunkRows_ rows, so each step is bounded
    // by the series' own size.
    for (std::size_t c = ChunkOf(row); row < end && row < fillingFirst_; ++c) {
      const PackedSeries& series = chunks_[c].series[static_cast<std::size_t>(k)];
      const RowIndex from = row - firstRows_[c];
      const RowIndex n = std::min<RowIndex>(end - row, static_cast<RowIndex>(series.Size()) - from);
      series.Read(from, n, out);
      out += n;
      row += n;
    }
  }
  // The remaining rows of series k sit next to each other in the buffer, starting at Slot(k,
  // offset).
  if (row < end) std::copy_n(&filling_[Slot(k, row - fillingFirst_)], end - row, out);
}

void LatencyStore::StartFilling() {
  // The values are left uninitialised; only slots below filled_ are ever read.
  filling_ = std::make_unique_for_overwrite<std::uint16_t[]>(static_cast<std::size_t>(chunkRows_) *
                                                             SeriesCount);
}

void LatencyStore::PackFilled() {
  Chunk chunk;
  for (int k = 0; k < SeriesCount; ++k) {
    // Each series' first filled_ values are contiguous, at a stride of chunkRows_.
    chunk.series[static_cast<std::size_t>(k)] = PackedSeries::Pack(&filling_[Slot(k, 0)], filled_);
  }
  chunks_.push_back(std::move(chunk));
  firstRows_.push_back(fillingFirst_);
  fillingFirst_ += filled_;
  filled_ = 0;
}

void LatencyStore::Append(LatencyStore&& later) {
  if (filled_ > 0) PackFilled();
  for (std::size_t c = 0; c < later.chunks_.size(); ++c) {
    chunks_.push_back(std::move(later.chunks_[c]));
    // The later store counts its first rows from its own 0. They are shifted by this store's row
    // count, which equals fillingFirst_ once PackFilled has emptied the buffer.
    firstRows_.push_back(fillingFirst_ + later.firstRows_[c]);
  }
  fillingFirst_ += later.fillingFirst_;
  if (later.filled_ > 0) {
    // Its chunk being filled goes on being filled here, laid out as it was.
    filling_ = std::move(later.filling_);
    // The taken buffer is laid out with the later store's stride, so that stride must be adopted
    // with it.
    chunkRows_ = later.chunkRows_;
    filled_ = later.filled_;
  }
  later = LatencyStore(later.chunkRows_);
}

void LatencyStore::ForgetBefore(RowIndex row) {
  // forgotten_ carries over between calls, so each call resumes where the last one stopped. A
  // chunk ends at the next chunk's first row, or at fillingFirst_ for the last packed one.
  for (; forgotten_ < chunks_.size(); ++forgotten_) {
    const RowIndex end =
        forgotten_ + 1 < firstRows_.size() ? firstRows_[forgotten_ + 1] : fillingFirst_;
    if (end > row) break;
    // The vector entry stays, so ChunkOf's indices into firstRows_ still match chunks_.
    chunks_[forgotten_] = Chunk{};
  }
}

std::size_t LatencyStore::MemoryBytes() const {
  std::size_t bytes = chunks_.capacity() * sizeof(Chunk) + firstRows_.capacity() * sizeof(RowIndex);
  for (const Chunk& chunk : chunks_) {
    for (const PackedSeries& series : chunk.series) bytes += series.MemoryBytes();
  }
  // The buffer always counts at its full allocated size, however few of its rows are filled.
  if (filling_) bytes += static_cast<std::size_t>(chunkRows_) * SeriesCount * sizeof(std::uint16_t);
  return bytes;
}

}  // namespace vq::trace
