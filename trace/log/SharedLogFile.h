#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "trace/log/LocalTime.h"
#include "trace/log/LogReader.h"

namespace vq::trace {

// A log that cannot be opened or read; the message is the system's reason.
class LogReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The file is shorter than what was read from it: a new file under the old name.
class LogReplacedError : public LogReadError {
 public:
  LogReplacedError() : LogReadError("the file was replaced while it was read") {}
};

// A log opened for reading only, shared for reading, writing and deleting, so that the
// measuring program's own open and append never fail while it is read. Hold it only while
// reading: the measuring program reopens the file every second.
class SharedLogFile {
 public:
  // Throws LogReadError.
  static SharedLogFile Open(const std::string& path);
  // Only a regular file, never through a link and never waiting on a pipe or a device in its
  // place (OpenPlainFile). Throws LogReadError, "not a regular file" for anything else.
  static SharedLogFile OpenPlain(const std::string& path);
  ~SharedLogFile();
  SharedLogFile(SharedLogFile&& other) noexcept;
  SharedLogFile(const SharedLogFile&) = delete;
  SharedLogFile& operator=(const SharedLogFile&) = delete;
  SharedLogFile& operator=(SharedLogFile&&) = delete;

  // Reads up to `size` bytes from `offset`; 0 at the end of the file. Throws LogReadError.
  std::size_t ReadAt(std::uint64_t offset, char* buffer, std::size_t size);
  // The file's size now. Throws LogReadError.
  std::uint64_t Size();
  // When the file was last written, on the local clock; nothing where the system cannot say.
  std::optional<LocalSeconds> ModifiedLocalTime();

 private:
  explicit SharedLogFile(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_;
};

// Small enough for a block to stay in the core's own cache while its lines are read.
inline constexpr std::size_t ReadBlockBytes = std::size_t{256} << 10;

// Reads the file from `offset` up to `end` (or its end) into `reader` a block at a time; an
// unfinished line is carried over to the next block. `reader.ReadLines(text)` returns how much
// of the text it took. Both of the system's logs are read this way.
template <class LineReader>
void ReadBlocks(SharedLogFile& file, LineReader& reader, std::uint64_t offset,
                std::uint64_t end = std::numeric_limits<std::uint64_t>::max()) {
  std::vector<char> buffer(ReadBlockBytes);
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

// Opens the file, reads it on from where the reader stopped to its present end in blocks
// (never whole into memory) and closes it. Returns the bytes read; an unfinished last line
// stays for the next call. Throws LogReplacedError when the file is now shorter than what
// the reader has read (it was removed and created anew), LogReadError otherwise.
// More than `splitAbove` bytes to read are read in two halves at once.
inline constexpr std::uint64_t SplitReadingAbove = std::uint64_t{64} << 20;
std::uint64_t ReadLogFile(const std::string& path, LogReader& reader,
                          std::uint64_t splitAbove = SplitReadingAbove);

}  // namespace vq::trace
