#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "trace/log/LogReader.h"

namespace vq::trace {

// What the file is read in: a few megabytes, so that what is read of it at once stays small
// while each piece is still worth a thread's start.
inline constexpr std::uint64_t ReadPieceBytes = std::uint64_t{4} << 20;

// Reads the file on from where the reader stopped to its end, as ReadLogFile does, a piece of
// about `pieceBytes` at a time: two threads read the pieces ahead, each into a reader of its
// own, and they are joined on to `reader` in file order on the calling thread; after each,
// `read(ended)` is called there, while the next pieces are being read, and may let go of what
// `reader` holds of the rows before. Throws LogReadError (LogReplacedError as ReadLogFile).
void ReadLogFileByPieces(const std::string& path, LogReader& reader,
                         const std::function<void(bool ended)>& read,
                         std::uint64_t pieceBytes = ReadPieceBytes);

}  // namespace vq::trace
