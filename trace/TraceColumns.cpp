#include "trace/TraceColumns.h"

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

void TraceColumns::AppendRow(const std::array<std::uint16_t, SeriesCount>& latency) {
  const RowIndex inChunk = rows_ % ChunkRows;
  if (inChunk == 0) chunks_.push_back(std::make_unique<LatencyChunk>());
  LatencyChunk& chunk = *chunks_.back();
  for (int k = 0; k < SeriesCount; ++k) {
    chunk[static_cast<std::size_t>(k) * ChunkRows + inChunk] = latency[k];
  }
  ++rows_;
}

std::size_t TraceColumns::MemoryBytes() const {
  return chunks_.size() * sizeof(LatencyChunk) + blocks_.capacity() * sizeof(Block) +
         drops_.capacity() * sizeof(DropSecond) + runs_.capacity() * sizeof(Run) +
         dates_.capacity() * sizeof(DateEntry);
}

}  // namespace vq::trace
