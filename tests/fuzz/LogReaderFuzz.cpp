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
#include "trace/Incidents.h"
#include "trace/LogReader.h"
#include "trace/Summary.h"
#include "trace/Timeline.h"

namespace {

using namespace vq::trace;

// The bytes in a buffer of exactly their size, so that AddressSanitizer sees a read past them.
class ExactBytes {
 public:
  explicit ExactBytes(std::string_view bytes)
      : size_(bytes.size()), data_(std::make_unique<char[]>(bytes.size())) {
    std::copy(bytes.begin(), bytes.end(), data_.get());
  }
  std::string_view View() const { return {data_.get(), size_}; }

 private:
  std::size_t size_;
  std::unique_ptr<char[]> data_;
};

// Reads `bytes` on with `reader` as ReadLogFile does with a block: what was left unread last
// time comes first; returns the bytes still unread.
std::string ReadPiece(LogReader& reader, std::string held, std::string_view bytes) {
  held.append(bytes);
  const ExactBytes buffer(held);
  const std::size_t used = reader.ReadLines(buffer.View());
  if (used > held.size()) std::abort();
  return held.substr(used);
}

template <typename T>
void Put(std::string& out, const char* name, const T& value) {
  out += name;
  out += '=';
  out += std::to_string(value);
  out += ' ';
}

// Everything the reader keeps and the summary made from it, as text to compare.
std::string Describe(const LogReader& reader) {
  const TraceColumns& c = reader.Columns();
  std::string out;
  Put(out, "offset", reader.Offset());
  Put(out, "lines", reader.LinesRead());
  Put(out, "rows", c.RowCount());
  Put(out, "skipped", c.SkippedLines());
  Put(out, "firstSkipped", c.FirstSkippedLine().value_or(0));
  out += "\nlatency ";
  for (RowIndex row = 0; row < c.RowCount(); ++row) {
    for (int k = 0; k < SeriesCount; ++k) Put(out, "", c.Latency(k, row));
  }
  // A stretch at a time, as the analysis reads them, the same as one at a time.
  std::vector<std::uint16_t> stretch(c.RowCount());
  for (int k = 0; k < SeriesCount; ++k) {
    for (RowIndex row = 0; row < c.RowCount();) {
      const RowIndex n = c.ReadLatencies(k, row, 1 + row % 300, stretch.data() + row);
      if (n == 0) std::abort();
      row += n;
    }
    for (RowIndex row = 0; row < c.RowCount(); ++row) {
      if (stretch[row] != c.Latency(k, row)) std::abort();
    }
  }
  for (const Block& b : c.Blocks()) {
    out += "\nblock ";
    Put(out, "date", b.date);
    Put(out, "shift", b.dayShift);
    Put(out, "second", b.firstSecondOfDay);
    Put(out, "first", b.firstRow);
    Put(out, "rows", b.rows);
  }
  for (const Run& r : c.Runs()) {
    out += "\nrun ";
    Put(out, "first", r.firstRow);
    Put(out, "header", r.hasHeader);
    for (const std::string& label : c.Labels()[r.labels]) out += label + "|";
  }
  for (const DropSecond& d : c.DropSeconds()) {
    out += "\ndrop ";
    Put(out, "row", d.row);
    for (const auto rise : d.rise) Put(out, "", rise);
  }
  for (const DateEntry& d : c.Dates()) {
    out += "\ndate ";
    Put(out, "shape", d.shape);
    for (const auto day : d.text.days) Put(out, "", day);
  }
  for (const DateShape& s : c.Shapes()) {
    out += "\nshape " + s.shape + " ";
    Put(out, "orders", s.possibleOrders);
    for (const auto n : s.increasing) Put(out, "", n);
    for (const auto n : s.nextDay) Put(out, "", n);
  }
  return out;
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

void ExpectSame(const char* how, const std::string& whole, const std::string& other) {
  if (whole == other) return;
  std::fprintf(stderr, "read in one piece:\n%s\n\nread %s:\n%s\n", whole.c_str(), how,
               other.c_str());
  std::abort();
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
