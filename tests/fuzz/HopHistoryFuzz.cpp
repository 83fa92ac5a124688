// The hop history's reader over any bytes, in one piece and in pieces cut where the fuzzer
// says, as a growing file is read on: both must keep the same minutes and count the same
// skipped lines. Every minute kept must read back from the compact store as the line said
// (its round trips to within the store's step), and every line the parser takes must be
// written back byte for byte.
//
// The input's first byte chooses how many cuts; the bytes after it are the file.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "ReaderText.h"
#include "trace/hops/HopHistory.h"
#include "trace/hops/HopLine.h"

namespace {

using namespace vq::trace;

void Check(bool holds) {
  if (!holds) std::abort();
}

HopHistory ReadInPieces(std::string_view file, std::size_t pieces) {
  HopHistory history;
  std::string held;
  const std::size_t step = pieces == 0 ? file.size() + 1 : file.size() / pieces + 1;
  for (std::size_t at = 0; at < file.size(); at += step) {
    held.append(file.substr(at, step));
    const vq::fuzz::ExactBytes bytes(held);
    const std::size_t used = history.ReadLines(bytes.View());
    Check(used <= held.size());
    held.erase(0, used);
    // Shrunk between the pieces, as a follower would: the routes must still be kept once.
    if (at % 2 == 1) history.Shrink();
  }
  return history;
}

bool Near(double a, double b) {
  return std::max(a, b) <= std::min(a, b) * std::sqrt(HopHistory::RttStepRatio) + 1e-9;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t pieces = data[0] % 16;
  const std::string_view file(reinterpret_cast<const char*>(data + 1), size - 1);
  HopHistory whole = ReadInPieces(file, 0);
  const HopHistory cut = ReadInPieces(file, pieces);
  Check(whole.SkippedLines() == cut.SkippedLines());
  Check(whole.LinesRead() == cut.LinesRead());
  Check(whole.Offset() == cut.Offset());
  whole.Shrink();
  // What the parser takes, line by line, against what the store gives back in file order.
  std::vector<HopMinute> parsed;
  std::size_t start = 0;
  while (start < whole.Offset()) {
    const std::size_t end = file.find('\n', start);
    if (end == std::string_view::npos) break;
    std::string_view line = file.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > HopHistory::MaxLineBytes) continue;
    if (auto minute = ParseHopLine(line)) {
      Check(WriteHopLine(*minute) == line);
      parsed.push_back(std::move(*minute));
    }
  }
  std::size_t kept = 0;
  for (int location = 1; location <= 7; ++location) {
    const std::vector<HopMinute> held = whole.MinutesIn(location, INT64_MIN, INT64_MAX);
    Check(held.size() == whole.MinuteCount(location));
    Check(cut.MinutesIn(location, INT64_MIN, INT64_MAX).size() == held.size());
    std::size_t next = 0;
    for (const HopMinute& minute : parsed) {
      if (minute.location != location) continue;
      Check(next < held.size());
      const HopMinute& back = held[next++];
      Check(back.minute == minute.minute && back.utcOffsetMinutes == minute.utcOffsetMinutes);
      Check(back.rounds == minute.rounds && back.hops.size() == minute.hops.size());
      for (std::size_t h = 0; h < minute.hops.size(); ++h) {
        Check(back.hops[h].answered == minute.hops[h].answered);
        Check(back.hops[h].addresses == minute.hops[h].addresses);
        Check(Near(back.hops[h].bestMs, minute.hops[h].bestMs));
        Check(Near(back.hops[h].medianMs, minute.hops[h].medianMs));
        Check(Near(back.hops[h].worstMs, minute.hops[h].worstMs));
      }
    }
    Check(next == held.size());
    kept += held.size();
  }
  Check(kept + whole.SkippedLines() <= whole.LinesRead());
  return 0;
}
