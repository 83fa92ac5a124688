#include "trace/log/PieceByPieceRead.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "trace/SideBySide.h"
#include "trace/log/SharedLogFile.h"

namespace vq::trace {
namespace {

// Where the pieces of [from, to) start: at the first line start after each multiple of
// `pieceBytes`, where a line starts within a line's length of it; the last entry is `to`.
std::vector<std::uint64_t> PieceStarts(SharedLogFile& file, std::uint64_t from, std::uint64_t to,
                                       std::uint64_t pieceBytes) {
  std::vector<std::uint64_t> starts{from};
  std::vector<char> look(LogReader::MaxLineBytes);
  for (std::uint64_t at = from + pieceBytes; at < to; at += pieceBytes) {
    if (at <= starts.back()) continue;
    const std::size_t got = file.ReadAt(at, look.data(), look.size());
    const void* lineEnd = std::memchr(look.data(), '\n', got);
    if (lineEnd == nullptr) continue;
    const std::uint64_t start =
        at + static_cast<std::uint64_t>(static_cast<const char*>(lineEnd) - look.data()) + 1;
    if (start < to) starts.push_back(start);
  }
  starts.push_back(to);
  return starts;
}

// Whose turn it is to join its piece on, and whether either side failed: written under the
// mutex by both threads.
class Turns {
 public:
  // False when the other side failed: then nothing more is to be joined.
  bool WaitFor(std::size_t piece) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return next_ == piece || failed_; });
    return !failed_;
  }
  void Done() {
    {
      std::lock_guard lock(mutex_);
      ++next_;
    }
    changed_.notify_all();
  }
  void Fail() {
    {
      std::lock_guard lock(mutex_);
      failed_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;
  bool failed_ = false;
};

}  // namespace

void ReadLogFileByPieces(const std::string& path, LogReader& reader,
                         const std::function<void(bool ended)>& read, std::uint64_t pieceBytes) {
  SharedLogFile file = SharedLogFile::Open(path);
  const std::uint64_t start = reader.Offset();
  const std::uint64_t size = file.Size();
  if (size < start) throw LogReplacedError();
  reader.SetFileModified(file.ModifiedLocalTime());
  const std::vector<std::uint64_t> starts = PieceStarts(file, start, size, pieceBytes);
  const std::size_t pieces = starts.size() - 1;
  // Made before either thread starts: the later readers are made from it, never from `reader`.
  const LogReader blank = reader.ForLaterPart();
  Turns turns;
  // Pieces `side`, side + 2, ...: each read by a reader of its own (the first by `reader`
  // itself), then joined on in its turn, or read again by `reader` where it cannot be.
  const auto readPieces = [&](std::size_t side, SharedLogFile& own) {
    try {
      for (std::size_t p = side; p < pieces; p += 2) {
        std::optional<LogReader> part;
        if (p > 0) {
          part.emplace(blank.ForLaterPart());
          ReadBlocks(own, *part, starts[p], starts[p + 1]);
        }
        if (!turns.WaitFor(p)) return;
        if (!part || reader.Offset() != starts[p] || !reader.Join(std::move(*part))) {
          ReadBlocks(own, reader, reader.Offset(), starts[p + 1]);
        }
        if (p + 1 == pieces) ReadBlocks(own, reader, reader.Offset());
        read(p + 1 == pieces);
        turns.Done();
      }
    } catch (...) {
      turns.Fail();
      throw;
    }
  };
  if (pieces == 0) {
    ReadBlocks(file, reader, reader.Offset());
    read(true);
    return;
  }
  RunSideBySide(
      [&] {
        SharedLogFile own = SharedLogFile::Open(path);
        readPieces(1, own);
      },
      [&] { readPieces(0, file); });
}

}  // namespace vq::trace
