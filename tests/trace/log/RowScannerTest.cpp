// Every row scanner over the same bytes: what a plain-row scanner takes, the general reading
// (ScanLine) reads the same, wherever the line lies in the buffer and whatever follows it; the
// common rows the plain-row scanners do take; and a log read with each scanner is the same log.

#include "trace/log/RowScanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tests/trace/TraceTestSupport.h"
#include "trace/log/LineScanner.h"

namespace vq::test {
namespace {

using trace::RowScannerKind;
using trace::RowText;

constexpr const char* Stamp = "16.12.2026;10:00:00";
constexpr const char* Latencies = ";35;41;0;52;47;39;60";
constexpr const char* Counts = ";0;2;281;1;0;0;3";

std::string Row(const std::string& stamp, const std::string& latencies = Latencies,
                const std::string& counts = Counts, const char* end = "\r\n") {
  return stamp + latencies + counts + end;
}

// Seven fields of the same text, each after a separator.
std::string Seven(const std::string& field) {
  std::string text;
  for (int k = 0; k < 7; ++k) text += ";" + field;
  return text;
}

struct LineCase {
  const char* name;
  std::string line;  // one line, its line end included (or not, where torn)
  bool plain;        // the plain-row scanners must take it, given the bytes after it
};

std::vector<LineCase> Lines() {
  const std::string stamp = Stamp;
  const std::string nul(1, '\0');
  return {
      // The common rows.
      {"CR LF", Row(stamp), true},
      {"LF alone", Row(stamp, Latencies, Counts, "\n"), true},
      {"midnight and the day's last second",
       Row("16.12.2026;00:00:00") + Row("16.12.2026;23:59:59"), true},
      {"latencies of every width", Row(stamp, ";0;12;345;6789;65535;00001;9"), true},
      {"counts of eight digits", Row(stamp, Latencies, Seven("12345678")), true},
      {"counts of nine digits", Row(stamp, Latencies, Seven("123456789")), true},
      {"counts of eighteen digits", Row(stamp, Latencies, Seven("999999999999999999")), true},
      {"counts of leading zeros", Row(stamp, Latencies, Seven("000000000000000007")), true},
      {"a long row", Row(stamp, Seven("65535"), Seven("999999999999999999")), true},
      {"a time without separators", Row("16.12.2026;100000"), true},
      {"a time with dots", Row("2026-12-16;14.07.09"), true},
      {"a time separator of three bytes",
       Row("16.12.2026;14\xE2\x88\xB6"
           "07\xE2\x88\xB6"
           "09"),
       true},
      {"a time separator that is no ASCII",
       Row("16.12.2026;12\xCA"
           "39\xCA"
           "59"),
       true},
      {"a date with spaces", Row("16. 12. 2026;10:00:00"), true},
      {"a date longer than sixteen bytes",
       Row("2026\xE5\xB9\xB4"
           "12\xE6\x9C\x88"
           "16\xE6\x97\xA5;10:00:00"),
       true},
      {"a date of one byte per field", Row("6.1.26;10:00:00"), true},
      // Fields too few or too many.
      {"a latency too few", Row(stamp, ";35;41;0;52;47;39"), false},
      {"a count too few", Row(stamp, Latencies, ";0;2;281;1;0;0"), false},
      {"a count too many", Row(stamp, Latencies, ";0;2;281;1;0;0;3;4"), false},
      {"latencies only", Row(stamp, Latencies, ""), false},
      {"a separator at the end", Row(stamp, Latencies, std::string(Counts) + ";"), false},
      {"a separator at the start", ";" + Row(stamp), false},
      {"an empty latency", Row(stamp, ";35;41;;52;47;39;60"), false},
      {"an empty count", Row(stamp, Latencies, ";0;2;;1;0;0;3"), false},
      {"an empty last count", Row(stamp, Latencies, ";0;2;281;1;0;0;"), false},
      {"no time", Row("16.12.2026"), false},
      {"no date", Row(";10:00:00"), false},
      // Torn lines: cut short, with or without their line end.
      {"torn after the latencies", stamp + Latencies + "\r\n", false},
      {"torn within a number", stamp + ";35;4", false},
      {"torn before the LF", Row(stamp, Latencies, Counts, "\r"), false},
      {"torn without a line end", Row(stamp, Latencies, Counts, ""), false},
      {"torn within the date", "16.12.20", false},
      {"an empty line", "\r\n", false},
      {"a bare LF", "\n", false},
      // Line ends that are none.
      {"CR within the counts", Row(stamp, Latencies, ";0;2;281\r;1;0;0;3"), false},
      {"CR CR LF", Row(stamp, Latencies, Counts, "\r\r\n"), false},
      {"CR then a byte", Row(stamp, Latencies, Counts, "\rx\n"), false},
      {"LF CR", Row(stamp, Latencies, Counts, "\n\r"), true},
      // Numbers that are none, or too big.
      {"a latency too big", Row(stamp, ";35;41;0;65536;47;39;60"), false},
      {"a latency of six digits", Row(stamp, ";35;41;0;000052;47;39;60"), false},
      {"a count of nineteen digits", Row(stamp, Latencies, ";0;2;1234567890123456789;1;0;0;3"),
       false},
      {"a negative latency", Row(stamp, ";35;41;-1;52;47;39;60"), false},
      {"a negative count", Row(stamp, Latencies, ";0;-2;281;1;0;0;3"), false},
      {"a signed count", Row(stamp, Latencies, ";0;+2;281;1;0;0;3"), false},
      {"a blank in a number", Row(stamp, ";35;41; 0;52;47;39;60"), false},
      {"a decimal point", Row(stamp, ";35;41;0.5;52;47;39;60"), false},
      {"a hexadecimal count", Row(stamp, Latencies, ";0;0x2;281;1;0;0;3"), false},
      {"bytes above ASCII in a number", Row(stamp, ";35;41;\xD9\xA3;52;47;39;60"), false},
      // NUL bytes anywhere.
      {"NUL in a latency", Row(stamp, ";35;41;0;5" + nul + "2;47;39;60"), false},
      {"NUL after the counts", Row(stamp, Latencies, Counts + nul), false},
      {"NUL in the date", Row("16.12" + nul + "2026;10:00:00"), false},
      {"NUL as the time separator", Row("16.12.2026;10" + nul + "00" + nul + "00"), false},
      // Dates and times that are none.
      {"hour 24", Row("16.12.2026;24:00:00"), false},
      {"minute 60", Row("16.12.2026;10:60:00"), false},
      {"second 60", Row("16.12.2026;10:00:60"), false},
      {"an hour of one digit", Row("16.12.2026;1:00:00"), false},
      {"two time separators", Row("16.12.2026;10:00.00"), false},
      {"a digit as the time separator", Row("16.12.2026;1000000"), false},
      {"a date that is none", Row("32.13.2026;10:00:00"), false},
      {"a date of words", Row("hello;10:00:00"), false},
      // Separators that are the field separator.
      {"the time separator is the field separator", Row("16.12.2026;10;00;00"), false},
      {"the date separator is the field separator", Row("16;12;2026;10:00:00"), false},
      {"both are", Row("16;12;2026;10;00;00"), false},
      {"a row short by the time's own separators", Row("16.12.2026;10;00;00", ";35;41;0;52;47"),
       false},
      // Headers, whole and not.
      {"a header", ";;L1;L2;L3;L4;L5;L6;L7;L1;L2;L3;L4;L5;L6;L7\r\n", false},
      {"a header cut short", ";;L1;L2;L3\r\n", false},
      {"a header whose names differ", ";;L1;L2;L3;L4;L5;L6;L7;L1;L2;L3;L4;L5;L6;X\r\n", false},
      {"a header of numbers", ";;1;2;3;4;5;6;7;1;2;3;4;5;6;7\r\n", false},
      // Lines that are no log's.
      {"text", "hello world\r\n", false},
      {"a binary file", "\x89PNG\r\n\x1a\n", false},
      {"a line over the limit",
       Row(stamp, ";35;41;0;52;47;39;" + std::string(trace::MaxLineBytes, '0') + "60"), false},
  };
}

// `scanner` over the buffer [p, end), with `last` the last row's date.
const char* Scan(trace::AnyRowScanner& scanner, const char* p, const char* end,
                 const trace::LastDateText& last, RowText& row) {
  return std::visit([&](auto& s) { return s.Scan(p, end, last, row); }, scanner);
}

std::string Printable(std::string_view text) {
  std::string out;
  for (const char c : text.substr(0, 120)) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      out += hex;
    }
  }
  return text.size() > 120 ? out + "..." : out;
}

// What the general reading makes of the first line of `bytes`: the row, or nothing when the
// line is no row or not whole.
std::optional<RowText> GeneralRow(std::string_view bytes) {
  const std::size_t lf = bytes.find('\n');
  if (lf == std::string_view::npos || lf > trace::MaxLineBytes) return std::nullopt;
  std::string_view line = bytes.substr(0, lf);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const trace::ScannedLine scanned = trace::ScanLine(line);
  if (const auto* row = std::get_if<RowText>(&scanned)) return *row;
  return std::nullopt;
}

// A plain-row scanner over the line at `at` in `buffer`: where it takes a row, the general
// reading reads that row, and the next line starts where it says. Returns whether it took one.
bool ExpectAgreesWithGeneral(RowScannerKind kind, const std::string& buffer, std::size_t at,
                             std::size_t end, const trace::LastDateText& last) {
  trace::AnyRowScanner scanner = trace::MakeRowScanner(kind);
  // In a buffer of exactly their size, so that a sanitizer sees any read past them.
  const std::size_t size = end - at;
  const auto exact = std::make_unique<char[]>(size);
  std::copy_n(buffer.data() + at, size, exact.get());
  const std::string_view bytes(exact.get(), size);
  RowText row;
  const char* next = Scan(scanner, bytes.data(), bytes.data() + bytes.size(), last, row);
  if (next == nullptr) return false;
  SCOPED_TRACE(std::string(trace::RowScannerName(kind)) + " took " + Printable(bytes));
  const std::optional<RowText> general = GeneralRow(bytes);
  EXPECT_TRUE(general.has_value()) << "the general reading makes no row of it";
  if (!general) return true;
  EXPECT_EQ(row.date, general->date);
  EXPECT_EQ(row.secondOfDay, general->secondOfDay);
  EXPECT_EQ(row.values.latency, general->values.latency);
  EXPECT_EQ(row.values.counts, general->values.counts);
  EXPECT_EQ(next - bytes.data(), static_cast<std::ptrdiff_t>(bytes.find('\n') + 1));
  if (row.lastRowsDate) {
    EXPECT_EQ(row.date, last.Text());
  }
  return true;
}

std::vector<RowScannerKind> PlainRowScanners() {
  std::vector<RowScannerKind> kinds;
  for (const RowScannerKind kind : trace::AvailableRowScanners()) {
    if (kind != RowScannerKind::General) kinds.push_back(kind);
  }
  return kinds;
}

// The last row's date as the reader would know it: none, this row's own (or its first field:
// a line holds no LF), another one.
std::vector<trace::LastDateText> LastDates(std::string_view line) {
  std::vector<trace::LastDateText> dates(3);
  const std::optional<RowText> general = GeneralRow(line);
  dates[1].Assign(general ? general->date : line.substr(0, line.find_first_of(";\n")));
  dates[2].Assign("17.12.2026");
  return dates;
}

// The tests below hold every available kind against the general one: each kind must be the
// scanner it names, not a stand-in, and a processor that has AVX2 must get that scanner.
TEST(RowScannerTest, EveryAvailableKindIsItsOwnScannerAndTheLastIsTheFastest) {
  std::vector<std::size_t> made;
  for (const RowScannerKind kind : trace::AvailableRowScanners()) {
    SCOPED_TRACE(trace::RowScannerName(kind));
    const std::size_t alternative = trace::MakeRowScanner(kind).index();
    EXPECT_EQ(std::count(made.begin(), made.end(), alternative), 0);
    made.push_back(alternative);
  }
  EXPECT_EQ(trace::FastestRowScanner(), trace::AvailableRowScanners().back());
#if defined(VQ_AVX2_ROW_SCANNER)
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi")) {
    EXPECT_EQ(trace::FastestRowScanner(), RowScannerKind::Avx2);
  }
#endif
}

// Wherever the line starts against the 64-byte loads (every offset of one), whatever follows
// it (the end of the buffer, more rows, bytes that are none) and wherever the buffer ends
// within it.
TEST(RowScannerTest, WhatAPlainRowScannerTakesTheGeneralReadingReadsTheSame) {
  const std::string after[] = {"", Row(Stamp) + Row(Stamp), std::string(200, ';'),
                               std::string(200, '7')};
  for (const LineCase& c : Lines()) {
    SCOPED_TRACE(c.name);
    for (const RowScannerKind kind : PlainRowScanners()) {
      SCOPED_TRACE(trace::RowScannerName(kind));
      for (const trace::LastDateText& last : LastDates(c.line)) {
        for (const std::string& following : after) {
          for (std::size_t offset = 0; offset < 64; ++offset) {
            const std::string buffer = std::string(offset, '\n') + c.line + following;
            const bool took = ExpectAgreesWithGeneral(kind, buffer, offset, buffer.size(), last);
            if (c.plain && !following.empty()) {
              EXPECT_TRUE(took) << "at offset " << offset << " after " << last.Text();
            }
          }
          // The buffer ends within the line: nothing is taken before its line end is seen.
          const std::string buffer = c.line + following;
          const std::size_t lineEnd = std::min(c.line.find('\n'), c.line.size());
          for (std::size_t end = 0; end <= lineEnd; end += end < 200 ? 1 : 4999) {
            EXPECT_FALSE(ExpectAgreesWithGeneral(kind, buffer, 0, end, last)) << "ends at " << end;
          }
          EXPECT_FALSE(ExpectAgreesWithGeneral(kind, buffer, 0, lineEnd, last));
        }
      }
    }
  }
}

// The table above is what a person thinks of; a row changed at random, many times over, is
// what they do not. A byte replaced, doubled or dropped, one of the bytes a row is made of.
TEST(RowScannerTest, RowsChangedAtRandomReadAsTheGeneralReadingReadsThem) {
  const std::string rows[] = {Row(Stamp), Row(Stamp, Seven("65535"), Seven("123456789")),
                              Row("16;12;2026;10:00:00"), Row("2026-12-16;140709")};
  const std::string alphabet = std::string("0123456789;:.\r\n-+ \xCA\xFF") + '\0';
  std::mt19937 random(20261216);
  for (const RowScannerKind kind : PlainRowScanners()) {
    for (int i = 0; i < 20000; ++i) {
      std::string line = rows[i % std::size(rows)];
      for (int changes = 1 + static_cast<int>(random() % 3); changes-- > 0;) {
        const std::size_t at = random() % line.size();
        const char byte = alphabet[random() % alphabet.size()];
        switch (random() % 3) {
          case 0:
            line[at] = byte;
            break;
          case 1:
            line.insert(at, 1, byte);
            break;
          default:
            line.erase(at, 1);
        }
      }
      const std::string buffer = line + Row(Stamp) + std::string(100, '1');
      for (const trace::LastDateText& last : LastDates(line)) {
        ExpectAgreesWithGeneral(kind, buffer, 0, buffer.size(), last);
        ExpectAgreesWithGeneral(kind, buffer, 0, line.size(), last);
      }
      if (HasFailure()) return;
    }
  }
}

// Reads `text` with the scanner of `kind`, the bytes given `piece` at a time as a growing file
// gives them (0: all at once).
trace::LogReader ReadWith(RowScannerKind kind, const std::string& text, std::size_t piece) {
  trace::LogReader reader(std::nullopt, trace::TraceColumns::ChunkRows, kind);
  std::size_t used = 0;
  for (std::size_t end = piece == 0 ? text.size() : std::min(piece, text.size());;
       end = std::min(end + piece, text.size())) {
    used += reader.ReadLines(std::string_view(text).substr(used, end - used));
    if (end == text.size()) break;
  }
  return reader;
}

void ExpectReadAlikeByEveryScanner(bool longLines);

// A log of every case, each between whole rows, read by every scanner: the same columns, read
// at once or in pieces that end anywhere (lines near the limit only in the larger pieces: each
// piece reads the line from its start again).
TEST(RowScannerTest, ALogReadWithAnyScannerIsTheSameLog) {
  for (const bool longLines : {false, true}) {
    SCOPED_TRACE(longLines ? "with long lines" : "short lines only");
    ExpectReadAlikeByEveryScanner(longLines);
  }
}

void ExpectReadAlikeByEveryScanner(bool longLines) {
  std::string text = Header;
  int second = 0;
  const auto wholeRow = [&second] {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "16.12.2026;%02d:%02d:%02d", 10 + second / 3600,
                  second / 60 % 60, second % 60);
    ++second;
    return Row(stamp, Latencies, ";0;2;281;1;0;0;" + std::to_string(3 + second / 5));
  };
  std::size_t cases = 0;
  for (const LineCase& c : Lines()) {
    if (!longLines && c.line.size() > 1000) continue;
    text += wholeRow();
    // A torn line runs into the next one, as a file cut short and written on does.
    text += c.line;
    text += wholeRow();
    ++cases;
  }
  text += Row("16;12;2026;10;00;00") + Row("16;12;2026;10;00;01");
  const trace::LogReader reference = ReadWith(RowScannerKind::General, text, 0);
  ASSERT_GT(reference.Columns().RowCount(), 2 * cases);
  const std::vector<std::size_t> pieces =
      longLines ? std::vector<std::size_t>{0, 4096} : std::vector<std::size_t>{0, 1, 61, 4096};
  for (const RowScannerKind kind : trace::AvailableRowScanners()) {
    for (const std::size_t piece : pieces) {
      SCOPED_TRACE(std::string(trace::RowScannerName(kind)) + ", pieces of " +
                   std::to_string(piece));
      const trace::LogReader reader = ReadWith(kind, text, piece);
      EXPECT_EQ(reader.Offset(), reference.Offset());
      EXPECT_EQ(reader.LinesRead(), reference.LinesRead());
      ExpectSameColumns(reader.Columns(), reference.Columns());
    }
  }
}

// A big file is read in blocks and in two parts at once: rows straddle the blocks' ends and
// the later part starts anywhere. Every scanner reads it as the general one does.
TEST(RowScannerTest, AFileReadInBlocksAndHalvesWithAnyScannerIsTheSameLog) {
  TempDir folder;
  const auto path = folder.Path() / "vq_analytics.csv";
  std::string text = Header;
  const std::vector<LineCase> lines = Lines();
  for (int i = 0; text.size() < 3 * 256 * 1024; ++i) {
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "16.12.2026;%02d:%02d:%02d", 10 + i / 3600, i / 60 % 60,
                  i % 60);
    // Counts that grow past eight digits part of the way: both ways of reading them.
    text += Row(stamp, Latencies, Seven(std::to_string(i < 4000 ? i / 7 : 99999000 + i)));
    if (i % 97 == 0) text += lines[static_cast<std::size_t>(i / 97) % lines.size()].line;
  }
  WriteFile(path, text);
  trace::LogReader reference(std::nullopt, trace::TraceColumns::ChunkRows, RowScannerKind::General);
  trace::ReadLogFile(path.string(), reference, UINT64_MAX);
  for (const RowScannerKind kind : trace::AvailableRowScanners()) {
    SCOPED_TRACE(trace::RowScannerName(kind));
    trace::LogReader halves(std::nullopt, trace::TraceColumns::ChunkRows, kind);
    trace::ReadLogFile(path.string(), halves, 64 * 1024);
    EXPECT_EQ(halves.Offset(), reference.Offset());
    EXPECT_EQ(halves.LinesRead(), reference.LinesRead());
    ExpectSameColumns(halves.Columns(), reference.Columns());
  }
}

}  // namespace
}  // namespace vq::test
