#include "trace/SharedLogFile.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "trace/SideBySide.h"

namespace vq::trace {
namespace {

// Small enough for a block to stay in the core's own cache while its rows are read.
constexpr std::size_t BlockBytes = std::size_t{256} << 10;
constexpr std::uint64_t ToTheEnd = std::numeric_limits<std::uint64_t>::max();

// Reads the file from `offset` up to `end` (or its end) into the reader, a block at a time.
void ReadRange(SharedLogFile& file, LogReader& reader, std::uint64_t offset, std::uint64_t end) {
  std::vector<char> buffer(BlockBytes);
  // `held` bytes at the buffer's front: an unfinished line carried over from the last block.
  std::size_t held = 0;
  while (offset < end) {
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size() - held, end - offset));
    const std::size_t got = file.ReadAt(offset, buffer.data() + held, want);
    if (got == 0) break;
    offset += got;
    const std::size_t filled = held + got;
    const std::size_t used = reader.ReadLines(std::string_view(buffer.data(), filled));
    held = filled - used;
    if (held > 0 && used > 0) std::memmove(buffer.data(), buffer.data() + used, held);
  }
}

// The start of the first line after the middle of [from, to), where a second reader can begin.
std::optional<std::uint64_t> SplitPoint(SharedLogFile& file, std::uint64_t from, std::uint64_t to,
                                        std::uint64_t splitAbove) {
  if (to - from < splitAbove || std::thread::hardware_concurrency() < 2) return std::nullopt;
  const std::uint64_t middle = from + (to - from) / 2;
  std::vector<char> look(LogReader::MaxLineBytes);
  const std::size_t got = file.ReadAt(middle, look.data(), look.size());
  const void* lineEnd = std::memchr(look.data(), '\n', got);
  if (lineEnd == nullptr) return std::nullopt;
  return middle + static_cast<std::uint64_t>(static_cast<const char*>(lineEnd) - look.data()) + 1;
}

}  // namespace

std::uint64_t ReadLogFile(const std::string& path, LogReader& reader, std::uint64_t splitAbove) {
  SharedLogFile file = SharedLogFile::Open(path);
  const std::uint64_t start = reader.Offset();
  const std::uint64_t size = file.Size();
  if (size < start) throw LogReplacedError();
  reader.SetFileModified(file.ModifiedLocalTime());
  // A big stretch is read in two halves at once, the later one by a reader of its own that
  // is then joined on; where they cannot be joined, the later half is read again here.
  if (const std::optional<std::uint64_t> split = SplitPoint(file, start, size, splitAbove)) {
    LogReader later(reader.Columns().PreferredOrder());
    RunSideBySide(
        [&] {
          SharedLogFile own = SharedLogFile::Open(path);
          ReadRange(own, later, *split, size);
        },
        [&] { ReadRange(file, reader, start, *split); });
    if (reader.Offset() == *split) reader.Join(std::move(later));
  }
  ReadRange(file, reader, reader.Offset(), ToTheEnd);
  return reader.Offset() - start;
}

}  // namespace vq::trace
