#include "trace/log/SharedLogFile.h"

#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "trace/SideBySide.h"

namespace vq::trace {
namespace {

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
    LogReader later = reader.ForLaterPart();
    RunSideBySide(
        [&] {
          SharedLogFile own = SharedLogFile::Open(path);
          ReadBlocks(own, later, *split, size);
        },
        [&] { ReadBlocks(file, reader, start, *split); });
    if (reader.Offset() == *split) reader.Join(std::move(later));
  }
  ReadBlocks(file, reader, reader.Offset());
  return reader.Offset() - start;
}

}  // namespace vq::trace
