/*
 * Holds per-series latencies in fixed-size chunks, each laying out every series back to back with
 * ChunkRows values apiece, beside vectors of blocks, drops, runs and dates. LatencyRun gives
 * direct access to the run of rows left in one chunk, and AppendLatencies joins another column
 * set's latencies onto the end by taking over its chunks.
 */
#include "trace/TraceColumns.h"

#include <algorithm>
#include <cstring>

namespace vq::trace {

// Seven fixed labels, built once on first call and shared by reference afterwards.
const SeriesLabels& BuiltInSeriesLabels() {
  static const SeriesLabels labels = {"Location Nordic-1", "Location Nordic-2", "Location CEU-5",
                                      "Location Nordic-7", "Location CEU-8",    "Location CEU-9",
                                      "Location SEM-10"};
  return labels;
}

// Returns a pointer to series `k` at `row` and sets `count` to how many of its rows follow
// contiguously.
const std::uint16_t* TraceColumns::LatencyRun(int k, RowIndex row, RowIndex& count) const {
  const RowIndex inChunk = row % ChunkRows;
  const RowIndex chunkEnd = row - inChunk + ChunkRows;
  // The run stops at the end of the chunk or at the last stored row, whichever is first, e.g. row
  // = 2*ChunkRows + 5 gives ChunkRows - 5 rows unless data ends sooner.
  count = (chunkEnd < rows_ ? chunkEnd : rows_) - row;
  // Series k begins k*ChunkRows values into its chunk.
  return chunks_[row / ChunkRows]->data() + static_cast<std::size_t>(k) * ChunkRows + inChunk;
}

// Afterwards `other` is empty and its rows follow this object's last row in every series.
void TraceColumns::AppendLatencies(TraceColumns& other) {
  // The other's chunks are taken over, not copied: rows only move up within them, so the two
  // never take more room than both together.
  const RowIndex used = rows_ % ChunkRows;
  // Free rows in the last chunk; a full or empty last chunk has none, so nothing is moved.
  const RowIndex room = used == 0 ? 0 : ChunkRows - used;
  // Only with room is the last chunk the one to fill; otherwise the first taken chunk simply
  // follows it.
  LatencyChunk* previous = room == 0 ? nullptr : chunks_.back().get();
  for (std::size_t c = 0; c < other.chunks_.size(); ++c) {
    LatencyChunk& chunk = *other.chunks_[c];
    // Every chunk of `other` is full except possibly its last, which holds only the rows that
    // remain.
    const RowIndex rows = std::min(ChunkRows, other.rows_ - static_cast<RowIndex>(c) * ChunkRows);
    // Its first rows close the chunk before it; the rest move to its front.
    const RowIndex closing = std::min(room, rows);
    // The same `closing` rows are moved for each series, so all series keep equal lengths.
    for (std::size_t k = 0; closing > 0 && k < SeriesCount; ++k) {
      std::memcpy(&(*previous)[k * ChunkRows + used], &chunk[k * ChunkRows],
                  closing * sizeof(std::uint16_t));
      std::memmove(&chunk[k * ChunkRows], &chunk[k * ChunkRows + closing],
                   (rows - closing) * sizeof(std::uint16_t));
    }
    // A chunk emptied by the move is not kept; otherwise it is taken over and, holding `used`
    // rows, leaves the same room for the next chunk's first rows.
    if (rows > closing) {
      chunks_.push_back(std::move(other.chunks_[c]));
      previous = chunks_.back().get();
    }
  }
  rows_ += other.rows_;
  // Clears the taken-over pointers along with the unused chunks.
  other.chunks_.clear();
  other.rows_ = 0;
}

// Chunks count at their full fixed size, the vectors at their capacity rather than their size.
std::size_t TraceColumns::MemoryBytes() const {
  return chunks_.size() * sizeof(LatencyChunk) + blocks_.capacity() * sizeof(Block) +
         drops_.capacity() * sizeof(DropSecond) + runs_.capacity() * sizeof(Run) +
         dates_.capacity() * sizeof(DateEntry);
}

}  // namespace vq::trace
