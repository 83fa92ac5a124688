// The latencies as the trace core keeps them, packed a chunk at a time, read back from real
// log files: every value comes back as written, row by row and a stretch at a time, whichever
// way its chunk was packed and however the file was read (in one go, as it grew, or in two
// halves joined in the middle of a chunk), and the room they take is what the packing says.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/trace/TraceTestSupport.h"

namespace vq::test {
namespace {

using trace::RowIndex;
using trace::SeriesCount;
using Latencies = std::vector<std::array<std::uint16_t, SeriesCount>>;

// Small chunks, so that a file of a few thousand rows crosses many of them; a case below
// reads the chunks the program uses.
constexpr RowIndex ChunkRows = 1024;

// A log of these rows, one a second from 10:00:00, without drops.
std::string LogOf(const Latencies& rows) {
  std::string text = Header;
  const trace::LocalSeconds start = At("2026-12-16T10:00:00");
  char stamp[32];
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const trace::CivilTime t =
        trace::CivilFromLocalSeconds(start + static_cast<trace::LocalSeconds>(r));
    std::snprintf(stamp, sizeof stamp, "%02d.%02d.%04d;%02d:%02d:%02d", t.day, t.month, t.year,
                  t.hour, t.minute, t.second);
    text += stamp;
    for (const std::uint16_t latency : rows[r]) text += ";" + std::to_string(latency);
    text += ";0;0;0;0;0;0;0\r\n";
  }
  return text;
}

// Every latency of the first `rows.size()` rows read back as written: one at a time, and in
// stretches of lengths that start and end on and off the groups and chunks.
void ExpectReadBack(const trace::TraceColumns& columns, const Latencies& rows, RowIndex chunkRows) {
  const auto count = static_cast<RowIndex>(rows.size());
  ASSERT_EQ(columns.RowCount(), count);
  std::vector<std::uint16_t> written(count);
  std::vector<std::uint16_t> read(count + 1);
  const auto firstWrong = [&](RowIndex from, RowIndex n) {
    const auto wrong = std::mismatch(read.begin(), read.begin() + n, written.begin() + from);
    return from + static_cast<RowIndex>(wrong.first - read.begin());
  };
  for (int k = 0; k < SeriesCount; ++k) {
    SCOPED_TRACE("series " + std::to_string(k));
    for (RowIndex row = 0; row < count; ++row) written[row] = rows[row][k];
    for (RowIndex row = 0; row < count; ++row) read[row] = columns.Latency(k, row);
    ASSERT_EQ(firstWrong(0, count), count) << "read one at a time";
    for (const RowIndex length :
         {1u, 7u, 255u, 256u, 257u, chunkRows - 1, chunkRows + 1, count + 1}) {
      for (RowIndex start = length % 5; start < count; start += length) {
        const RowIndex n = columns.ReadLatencies(k, start, length, read.data());
        ASSERT_EQ(n, std::min(length, count - start)) << "from " << start;
        ASSERT_EQ(firstWrong(start, n), start + n) << length << " from " << start;
      }
    }
    EXPECT_EQ(columns.ReadLatencies(k, count, 10, read.data()), 0u);
  }
}

enum class Packing { Byte, ManyEscapes, Raw };

struct PackingCase {
  const char* name;
  std::function<std::uint16_t(RowIndex row, int k)> latency;
  Packing packing;
};

TEST(LatencyPackingTest, EveryValueReadsBackAsWrittenWhicheverWayItWasPackedAndRead) {
  // 256 rows to a group, so row % 256 is the place in a group.
  const PackingCase cases[] = {
      {"all values equal, low and high",
       [](RowIndex, int k) { return static_cast<std::uint16_t>(k < 4 ? 37 : 4000); },
       Packing::Byte},
      {"a range exactly a byte wide",
       [](RowIndex row, int k) { return static_cast<std::uint16_t>(300 * k + row % 255); },
       Packing::Byte},
      {"a range one over a byte: one value a group escapes",
       [](RowIndex row, int k) { return static_cast<std::uint16_t>(300 * k + row % 256); },
       Packing::Byte},
      {"values around a byte's edge, at the top of the scale",
       [](RowIndex row, int) {
         return static_cast<std::uint16_t>(row % 2 == 0 ? 65535 - row % 200 : 65281);
       },
       Packing::Byte},
      {"zeros among values below a byte and above it",
       [](RowIndex row, int k) {
         if (row < 300 || row % 97 == 0) return std::uint16_t{0};
         return static_cast<std::uint16_t>(k % 2 == 0 ? 30 + row % 7 : 400 + row % 7);
       },
       Packing::Byte},
      {"steady values with a spike, and a long spike with a steady value",
       [](RowIndex row, int k) {
         const RowIndex inGroup = row % 256;
         const bool spike = k % 2 == 0 ? inGroup == 17 : inGroup != 17;
         return static_cast<std::uint16_t>(spike ? 900 + row % 3 : 25 + row % 3);
       },
       Packing::Byte},
      {"every third value escapes",
       [](RowIndex row, int k) {
         return static_cast<std::uint16_t>(row % 3 == 0 ? 5000 + row % 4000 : 20 + k);
       },
       Packing::ManyEscapes},
      {"0 beside 65535: one step round the top of the scale",
       [](RowIndex row, int) { return static_cast<std::uint16_t>(row % 2 == 0 ? 0 : 65535); },
       Packing::Byte},
      {"half the values escape: 0 and 40000 by turns",
       [](RowIndex row, int) { return static_cast<std::uint16_t>(row % 2 == 0 ? 0 : 40000); },
       Packing::Raw},
      {"no two values within a byte of each other",
       [](RowIndex row, int k) {
         return static_cast<std::uint16_t>((row * 40503u + static_cast<unsigned>(k) * 7919u) &
                                           0xFFFF);
       },
       Packing::Raw},
  };
  TempDir folder;
  // Six whole chunks and a part of one.
  constexpr RowIndex PackedRows = 6 * ChunkRows;
  constexpr RowIndex Rows = PackedRows + 300;
  for (const PackingCase& c : cases) {
    SCOPED_TRACE(c.name);
    Latencies rows(Rows);
    for (RowIndex row = 0; row < Rows; ++row) {
      for (int k = 0; k < SeriesCount; ++k) rows[row][k] = c.latency(row, k);
    }
    const auto path = folder.Path() / "vq_analytics.csv";
    const std::string text = LogOf(rows);
    WriteFile(path, text);

    trace::LogReader whole(std::nullopt, ChunkRows);
    trace::ReadLogFile(path.string(), whole);
    {
      SCOPED_TRACE("in one go");
      ExpectReadBack(whole.Columns(), rows, ChunkRows);
    }
    {
      // The middle of the file is a few rows into a chunk.
      SCOPED_TRACE("in two halves joined");
      trace::LogReader halves(std::nullopt, ChunkRows);
      trace::ReadLogFile(path.string(), halves, 1);
      ExpectReadBack(halves.Columns(), rows, ChunkRows);
    }
    {
      // Read as it is read while the program writes: each time up to a chunk's edge, a row
      // before it or after it, and the chunk being filled read with the packed ones.
      SCOPED_TRACE("as the file grew");
      trace::LogReader growing(std::nullopt, ChunkRows);
      std::size_t from = 0;
      for (const RowIndex upTo : {ChunkRows - 1, ChunkRows, 3 * ChunkRows + 1, Rows}) {
        std::size_t to = 0;
        for (RowIndex lines = 0; lines <= upTo; ++lines) to = text.find('\n', to) + 1;
        from += growing.ReadLines(std::string_view(text).substr(from, to - from));
        ExpectReadBack(growing.Columns(), Latencies(rows.begin(), rows.begin() + upTo), ChunkRows);
      }
    }

    // Of the packed chunks: the one being filled is kept as it is. Chunks this small make
    // their own bookkeeping weigh, about an eighth of a byte a value.
    const double bytesPerValue =
        static_cast<double>(whole.Columns().MemoryBytes() - ChunkRows * SeriesCount * 2) /
        (PackedRows * SeriesCount);
    switch (c.packing) {
      case Packing::Byte:
        EXPECT_LT(bytesPerValue, 1.2);
        break;
      case Packing::ManyEscapes:
        EXPECT_GT(bytesPerValue, 1.7);
        EXPECT_LT(bytesPerValue, 1.9);
        break;
      case Packing::Raw:
        EXPECT_GT(bytesPerValue, 2.0);
        EXPECT_LT(bytesPerValue, 2.2);
        break;
    }
  }
}

// The chunks the program itself uses, over a generated log with spikes across their edges,
// read in halves joined in the middle of a chunk: against the latencies in the file's text.
TEST(LatencyPackingTest, AGeneratedLogReadsBackAsItsTextInTheProgramsOwnChunks) {
  loggen::LogRecipe recipe;
  recipe.start = At("2026-12-01T00:00:00");
  recipe.seconds = 2 * trace::TraceColumns::ChunkRows + 3000;
  recipe.spikeEverySeconds = 97;
  recipe.plants = {
      {loggen::PlantKind::LatencySpike, trace::TraceColumns::ChunkRows - 20, 60, 2, 700}};
  TempDir folder;
  const auto path = folder.Path() / "vq_analytics.csv";
  const std::string text = loggen::LogText(recipe);
  WriteFile(path, text);
  Latencies rows;
  for (std::size_t line = text.find('\n') + 1; line < text.size();) {
    const std::size_t end = text.find('\n', line);
    std::size_t field = text.find(';', text.find(';', line) + 1) + 1;  // after date and time
    auto& row = rows.emplace_back();
    for (int k = 0; k < SeriesCount; ++k) {
      field = std::from_chars(text.data() + field, text.data() + end, row[k]).ptr + 1 - text.data();
    }
    line = end + 1;
  }
  // Rows of one length: each half is a whole chunk and a little more.
  trace::LogReader halves;
  trace::ReadLogFile(path.string(), halves, 1);
  ExpectReadBack(halves.Columns(), rows, trace::TraceColumns::ChunkRows);
}

}  // namespace
}  // namespace vq::test
