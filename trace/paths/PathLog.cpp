/*
 * Cuts a path log's bytes, in whatever pieces the reads deliver, into lines, parses each line into
 * a trace numbered by its line, and counts the lines it cannot use. ReadPathLogFile drives it from
 * the reader's offset to the file's present end.
 */
#include "trace/paths/PathLog.h"

#include <cstring>
#include <filesystem>

#include "trace/log/SharedLogFile.h"

namespace vq::trace {

std::size_t PathLogReader::ReadLines(std::string_view bytes) {
  std::size_t used = 0;
  while (used < bytes.size()) {
    const char* start = bytes.data() + used;
    const void* newline = std::memchr(start, '\n', bytes.size() - used);
    // A remainder of up to MaxLineBytes with no newline is left unconsumed, to be offered again
    // with more bytes. Example: a 70000-byte remainder counts as one skipped line and is consumed
    // whole; the next newline then only ends that line.
    if (newline == nullptr) {
      // A line too long to be a trace is dropped as it comes, never held whole.
      if (bytes.size() - used > MaxLineBytes) {
        if (!discarding_) Skip();
        discarding_ = true;
        used = bytes.size();
      }
      break;
    }
    const auto length = static_cast<std::size_t>(static_cast<const char*>(newline) - start);
    if (discarding_) {
      discarding_ = false;
    } else if (length > MaxLineBytes) {
      Skip();
    } else {
      ReadLine(std::string_view(start, length));
    }
    used += length + 1;
  }
  offset_ += used;
  return used;
}

void PathLogReader::ReadLine(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // Blank lines advance the line number but are neither traces nor skipped lines.
  if (line.find_first_not_of(" \t") == std::string_view::npos) {
    ++lineNumber_;
    return;
  }
  std::optional<PathRecord> record = ParsePathLine(line);
  if (!record) {
    Skip();
    return;
  }
  traces_.push_back(PathTrace{std::move(*record), ++lineNumber_});
}

void PathLogReader::Skip() {
  ++lineNumber_;
  ++skippedLines_;
  if (!firstSkippedLine_) firstSkippedLine_ = lineNumber_;
}

std::uint64_t ReadPathLogFile(const std::string& path, PathLogReader& reader) {
  SharedLogFile file = SharedLogFile::OpenPlain(path);
  const std::uint64_t start = reader.Offset();
  if (file.Size() < start) throw LogReplacedError();
  ReadBlocks(file, reader, start);
  // The offset counts only whole lines consumed, so this excludes an unfinished last line.
  return reader.Offset() - start;
}

std::string PathLogBeside(const std::string& analyticsLogPath) {
  const std::filesystem::path folder = std::filesystem::path(analyticsLogPath).parent_path();
  return (folder / PathLogFileName).string();
}

}  // namespace vq::trace
