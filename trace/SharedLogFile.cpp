#include "trace/SharedLogFile.h"

#include <cstring>
#include <vector>

namespace vq::trace {

std::uint64_t ReadLogFile(const std::string& path, LogReader& reader) {
  constexpr std::size_t BlockBytes = std::size_t{1} << 20;
  SharedLogFile file = SharedLogFile::Open(path);
  const std::uint64_t start = reader.Offset();
  if (file.Size() < start) throw LogReplacedError();
  std::vector<char> buffer(BlockBytes);
  // `held` bytes at the buffer's front: an unfinished line carried over from the last block.
  std::size_t held = 0;
  std::uint64_t offset = start;
  for (;;) {
    const std::size_t got = file.ReadAt(offset, buffer.data() + held, buffer.size() - held);
    if (got == 0) break;
    offset += got;
    const std::size_t filled = held + got;
    const std::size_t used = reader.ReadLines(std::string_view(buffer.data(), filled));
    held = filled - used;
    if (held > 0 && used > 0) std::memmove(buffer.data(), buffer.data() + used, held);
  }
  return reader.Offset() - start;
}

}  // namespace vq::trace
