#include "trace/log/PieceByPieceRead.h"

#include <array>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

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

// The pieces read ahead of the one joined on next: a ring of slots, each filled by a reader
// thread and emptied by the joining one, and whether either side gave up. Written under the
// mutex by all three threads.
class ReadAhead {
 public:
  explicit ReadAhead(std::size_t pieces) : pieces_(pieces) {}

  // The next piece to read, once it is at most Ahead past the one joined on; nothing when
  // none is left or the reading stopped.
  std::optional<std::size_t> NextToRead() {
    std::unique_lock lock(mutex_);
    changed_.wait(
        lock, [&] { return stopped_ || nextToRead_ >= pieces_ || nextToRead_ < joined_ + Ahead; });
    if (stopped_ || nextToRead_ >= pieces_) return std::nullopt;
    return nextToRead_++;
  }
  void Read(std::size_t piece, LogReader&& part) {
    {
      std::lock_guard lock(mutex_);
      slots_[piece % Ahead].emplace(std::move(part));
    }
    changed_.notify_all();
  }
  // The piece read, or nothing where a reader failed.
  std::optional<LogReader> WaitFor(std::size_t piece) {
    std::unique_lock lock(mutex_);
    std::optional<LogReader>& slot = slots_[piece % Ahead];
    changed_.wait(lock, [&] { return stopped_ || slot.has_value(); });
    if (stopped_) return std::nullopt;
    std::optional<LogReader> part = std::move(slot);
    slot.reset();
    return part;
  }
  void Joined(std::size_t piece) {
    {
      std::lock_guard lock(mutex_);
      joined_ = piece + 1;
    }
    changed_.notify_all();
  }
  void Stop() {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    changed_.notify_all();
  }

 private:
  // Enough for both readers to keep reading while a piece is joined on and counted.
  static constexpr std::size_t Ahead = 4;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::array<std::optional<LogReader>, Ahead> slots_;
  std::size_t pieces_;
  std::size_t nextToRead_ = 1;  // the first piece is read by the caller's reader itself
  std::size_t joined_ = 1;
  bool stopped_ = false;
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
  // Made before the readers start: the later readers are made from it, never from `reader`.
  const LogReader blank = reader.ForLaterPart();
  ReadAhead ahead(pieces);
  // Each written by its reader thread alone, read here once both are joined.
  std::array<std::exception_ptr, 2> failures;
  const auto readPieces = [&](std::exception_ptr& failure) {
    try {
      SharedLogFile own = SharedLogFile::Open(path);
      while (const std::optional<std::size_t> p = ahead.NextToRead()) {
        LogReader part = blank.ForLaterPart();
        ReadBlocks(own, part, starts[*p], starts[*p + 1]);
        part.PackLatencies();
        ahead.Read(*p, std::move(part));
      }
    } catch (...) {
      failure = std::current_exception();
      ahead.Stop();
    }
  };
  {
    // Stopped before the readers are joined, however this thread leaves.
    const auto stop = [&](ReadAhead* a) { a->Stop(); };
    std::array<std::jthread, 2> readers;
    const std::unique_ptr<ReadAhead, decltype(stop)> stopping(&ahead, stop);
    if (pieces > 1) {
      for (std::size_t r = 0; r < readers.size(); ++r) {
        readers[r] = std::jthread([&, r] { readPieces(failures[r]); });
      }
    }
    for (std::size_t p = 0; p < pieces; ++p) {
      std::optional<LogReader> part;
      if (p > 0) {
        part = ahead.WaitFor(p);
        if (!part) break;
      }
      if (!part || reader.Offset() != starts[p] || !reader.Join(std::move(*part))) {
        ReadBlocks(file, reader, reader.Offset(), starts[p + 1]);
      }
      if (p + 1 == pieces) ReadBlocks(file, reader, reader.Offset());
      ahead.Joined(p);
      read(p + 1 == pieces);
    }
  }
  for (const std::exception_ptr& failure : failures) {
    if (failure) std::rethrow_exception(failure);
  }
}

}  // namespace vq::trace
