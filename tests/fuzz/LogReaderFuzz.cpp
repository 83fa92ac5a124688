// The log reader three ways over the same bytes: in one piece; in pieces cut where the fuzzer
// says, each read on from where the last call stopped, as a growing file is; and in two parts
// split at a line start, the later one read by a reader of its own and joined on, as a big
// file is. What they read must be the same, byte for byte, and so the summary worked out from
// it: any difference is a finding, not only a crash.
//
// The input's last bytes choose the reader's own date order, the cuts, the split and the
// readers' latency chunks (small ones, so that the few rows of an input cross their edges, and
// each reader its own: how the rows fall into chunks changes nothing read); the rest is the
// log.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/SummaryJson.h"
#include "tests/fuzz/ReaderText.h"
#include "trace/analysis/Incidents.h"
#include "trace/log/LogReader.h"
#include "trace/analysis/Summary.h"
#include "trace/time/Timeline.h"

namespace {

using namespace vq::trace;
using vq::fuzz::Describe;
using vq::fuzz::ExactBytes;
using vq::fuzz::ExpectSame;

// Reads `bytes` on with `reader` as ReadLogFile does with a block: what was left unread last
// time comes first; returns the bytes still unread.
std::string ReadPiece(LogReader& reader, std::string held, std::string_view bytes) {
  held.append(bytes);
  const ExactBytes buffer(held);
  const std::size_t used = reader.ReadLines(buffer.View());
  if (used > held.size()) std::abort();
  return held.substr(used);
}

// The summary is worked out from the columns alone, so where they are the same it is too;
// it is made from one reading, for what the analysis does with any columns at all.
std::string Summary(const LogReader& reader) {
  const TraceColumns& c = reader.Columns();
  const std::vector<TimedBlock> timeline = PlaceOnClock(c);
  std::vector<Incident> incidents = FindIncidents(c, timeline);
  // Found in the smallest slices, whatever the clock does: the same incidents, in order.
  std::size_t i = 0;
  ForEachIncident(
      c, timeline,
      [&](const Incident& x) {
        if (i >= incidents.size()) std::abort();
        const Incident& y = incidents[i++];
        if (x.start != y.start || x.end != y.end || x.kind != y.kind ||
            x.locations != y.locations || x.peakMs != y.peakMs)
          std::abort();
      },
      1);
  if (i != incidents.size()) std::abort();
  return vq::output::SummaryAsJson(Summarize(c, timeline, std::move(incidents)),
                                   SummarizeByHour(c, timeline), "log");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const auto orderChoice = input.ConsumeIntegralInRange<int>(0, DateOrderCount);
  const std::optional<DateOrder> preferred =
      orderChoice == DateOrderCount ? std::nullopt
                                    : std::optional(static_cast<DateOrder>(orderChoice));
  const auto splitChoice = input.ConsumeIntegral<std::uint16_t>();
  std::array<RowIndex, 4> chunkRows{};
  for (RowIndex& rows : chunkRows) rows = input.ConsumeIntegralInRange<RowIndex>(1, 600);
  std::vector<std::size_t> cuts(input.ConsumeIntegralInRange<std::size_t>(0, 8));
  for (std::size_t& cut : cuts) cut = input.ConsumeIntegral<std::uint16_t>();
  const std::string log = input.ConsumeRemainingBytesAsString();

  LogReader whole(preferred, chunkRows[0]);
  whole.ReadLines(ExactBytes(log).View());
  const std::string expected = Describe(whole);
  // The analysis costs many times the reading, whatever the input's size: it runs for one
  // input in eight, always the same ones, so that what it finds can be run again.
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  if (hash % 8 == 0 && Summary(whole).empty()) std::abort();

  // As a growing file: the pieces between the cuts, in order.
  for (std::size_t& cut : cuts) cut = log.empty() ? 0 : cut % (log.size() + 1);
  std::sort(cuts.begin(), cuts.end());
  cuts.push_back(log.size());
  LogReader growing(preferred, chunkRows[1]);
  std::string held;
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    held = ReadPiece(growing, std::move(held), std::string_view(log).substr(from, cut - from));
    from = cut;
  }
  ExpectSame("in pieces", expected, Describe(growing));

  // As a big file: split at a line start; where the parts cannot be joined, or the earlier
  // part did not end there, the earlier reader reads the later part on itself.
  std::vector<std::size_t> lineStarts;
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i] == '\n') lineStarts.push_back(i + 1);
  }
  if (!lineStarts.empty()) {
    const std::size_t split = lineStarts[splitChoice % lineStarts.size()];
    LogReader earlier(preferred, chunkRows[2]);
    earlier.ReadLines(ExactBytes(std::string_view(log).substr(0, split)).View());
    LogReader later(preferred, chunkRows[3]);
    later.ReadLines(ExactBytes(std::string_view(log).substr(split)).View());
    if (earlier.Offset() == split) earlier.Join(std::move(later));
    const auto rest = static_cast<std::size_t>(earlier.Offset());
    if (rest > log.size()) std::abort();
    earlier.ReadLines(ExactBytes(std::string_view(log).substr(rest)).View());
    ExpectSame("in two parts joined", expected, Describe(earlier));
  }
  return 0;
}
