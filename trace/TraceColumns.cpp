#include "trace/TraceColumns.h"

#include <algorithm>
#include <cstring>

namespace vq::trace {

const SeriesLabels& BuiltInSeriesLabels() {
  static const SeriesLabels labels = {"Location Nordic-1", "Location Nordic-2", "Location CEU-5",
                                      "Location Nordic-7", "Location CEU-8",    "Location CEU-9",
                                      "Location SEM-10"};
  return labels;
}

const std::uint16_t* TraceColumns::LatencyRun(int k, RowIndex row, RowIndex& count) const {
  const RowIndex inChunk = row % ChunkRows;
  const RowIndex chunkEnd = row - inChunk + ChunkRows;
  count = (chunkEnd < rows_ ? chunkEnd : rows_) - row;
  return chunks_[row / ChunkRows]->data() + static_cast<std::size_t>(k) * ChunkRows + inChunk;
}

void TraceColumns::AppendLatencies(TraceColumns& other) {
  RowIndex row = 0;
  while (row < other.rows_) {
    const RowIndex from = row % ChunkRows;
    const RowIndex to = rows_ % ChunkRows;
    if (to == 0) chunks_.push_back(std::make_unique_for_overwrite<LatencyChunk>());
    const RowIndex n = std::min({ChunkRows - from, ChunkRows - to, other.rows_ - row});
    const LatencyChunk& source = *other.chunks_[row / ChunkRows];
    LatencyChunk& target = *chunks_.back();
    for (std::size_t k = 0; k < SeriesCount; ++k) {
      std::memcpy(&target[k * ChunkRows + to], &source[k * ChunkRows + from],
                  n * sizeof(std::uint16_t));
    }
    rows_ += n;
    row += n;
    if (row % ChunkRows == 0 || row == other.rows_) other.chunks_[(row - 1) / ChunkRows].reset();
  }
  other.chunks_.clear();
  other.rows_ = 0;
}

std::size_t TraceColumns::MemoryBytes() const {
  return chunks_.size() * sizeof(LatencyChunk) + blocks_.capacity() * sizeof(Block) +
         drops_.capacity() * sizeof(DropSecond) + runs_.capacity() * sizeof(Run) +
         dates_.capacity() * sizeof(DateEntry);
}

}  // namespace vq::trace
