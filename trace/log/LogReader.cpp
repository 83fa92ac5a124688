/*
 * Reads a log from buffers that each continue the previous one. Each line is first offered to the
 * chosen fast scanner and to the builder. If either declines, the line is located by its newline
 * and read whole by ScanLine; if that fails too, it is counted as skipped. The offset, the line
 * number and the discarding flag carry over between calls, so an overlong line spread over several
 * buffers is skipped only once. Join adds what a second reader read from the bytes that follow.
 */
#include "trace/log/LogReader.h"

#include <cstring>
#include <utility>
#include <variant>

#include "trace/log/LineScanner.h"

namespace vq::trace {

LogReader::LogReader(std::optional<DateOrder> preferred, RowIndex latencyChunkRows,
                     RowScannerKind scanner)
    : builder_(preferred, latencyChunkRows),
      scannerKind_(scanner),
      scanner_(MakeRowScanner(scanner)) {}

LogReader LogReader::ForLaterPart() const {
  return LogReader(Columns().PreferredOrder(), Columns().LatencyChunkRows(), scannerKind_);
}

std::size_t LogReader::ReadLines(std::string_view bytes) {
  // The variant is visited so that the scan loop is compiled once for each scanner type.
  return std::visit([&](auto& scanner) { return ReadLinesWith(scanner, bytes); }, scanner_);
}

template <RowScanner Scanner>
std::size_t LogReader::ReadLinesWith(Scanner& scanner, std::string_view bytes) {
  const char* const begin = bytes.data();
  const char* const end = begin + bytes.size();
  const char* p = begin;
  // The rest of an overlong line is skipped up to its newline. If there is none in this buffer,
  // discarding continues into the next.
  if (discarding_) {
    const void* found = std::memchr(p, '\n', bytes.size());
    p = found == nullptr ? end : static_cast<const char*>(found) + 1;
    discarding_ = found == nullptr;
  }
  RowText row;
  while (p < end) {
    ++lineNumber_;
    // The scanner returns the address past the line, or null. A row the scanner reads but the
    // builder refuses is read again by the slow path below.
    if (const char* next = scanner.Scan(p, end, builder_.LastDate(), row);
        next != nullptr && builder_.TakeRow(row)) {
      p = next;
      continue;
    }
    const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    if (found == nullptr) {
      // A "line" this long is no row: skip it to its end, however far that is, rather than
      // wait for it whole.
      if (end - p > static_cast<std::ptrdiff_t>(MaxLineBytes)) {
        // The overlong line is counted once here; discarding_ makes the following buffers skip up
        // to its newline.
        Skip();
        discarding_ = true;
        p = end;
        break;
      }
      // The unfinished line is left for the next call, which numbers it again; the returned count
      // stops before it.
      --lineNumber_;
      break;
    }
    const char* const lineEnd = static_cast<const char*>(found);
    // A CR before the LF is dropped.
    const char* const textEnd = lineEnd > p && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd;
    // The same limit as for a line not yet whole, so that where the line falls in the buffer
    // never decides whether it is read.
    if (lineEnd - p > static_cast<std::ptrdiff_t>(MaxLineBytes)) {
      Skip();
    } else {
      ReadLine(std::string_view(p, static_cast<std::size_t>(textEnd - p)));
    }
    p = lineEnd + 1;
  }
  const auto used = static_cast<std::size_t>(p - begin);
  offset_ += used;
  return used;
}

void LogReader::ReadLine(std::string_view line) {
  ScannedLine scanned = ScanLine(line);
  if (auto* labels = std::get_if<SeriesLabels>(&scanned)) {
    builder_.TakeHeader(std::move(*labels));
    return;
  }
  if (const auto* row = std::get_if<RowText>(&scanned); row != nullptr && builder_.TakeRow(*row)) {
    return;
  }
  Skip();
}

void LogReader::Skip() {
  builder_.CountSkippedLine(lineNumber_);
}

bool LogReader::Join(LogReader&& next) {
  // While discarding, the bytes `next` read began inside an overlong line, so they cannot be
  // joined.
  if (discarding_) return false;
  // The builders are joined first; if that is refused, nothing here has changed.
  if (!builder_.Join(std::move(next.builder_), lineNumber_)) return false;
  offset_ += next.offset_;
  // `next` counts its lines and offset from its own start, so they are added to this reader's.
  lineNumber_ += next.lineNumber_;
  discarding_ = next.discarding_;
  // `next` is left as a fresh reader, ready to read a further part.
  next = ForLaterPart();
  return true;
}

}  // namespace vq::trace
