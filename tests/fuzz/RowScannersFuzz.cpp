// Every row scanner over the same bytes. Line by line: where a plain-row scanner takes a row,
// the general reading (ScanLine) must read that very row, and the next line must start where
// the scanner says; with the buffer ending anywhere before the line end, it must take
// nothing. As a whole: a reader with each scanner, fed the bytes in one piece and in pieces
// cut where the fuzzer says, must keep the same columns as the general scanner in one piece.
//
// The input's first bytes choose the cuts; the rest is the log.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tests/fuzz/ReaderText.h"
#include "trace/log/LogReader.h"
#include "trace/log/LineScanner.h"
#include "trace/log/RowScanner.h"

namespace {

using namespace vq::trace;
using vq::fuzz::Describe;
using vq::fuzz::ExactBytes;
using vq::fuzz::ExpectSame;

void Check(bool holds, const char* what, RowScannerKind kind, std::string_view line) {
  if (holds) return;
  std::fprintf(stderr, "%s scanner: %s\nline: ", std::string(RowScannerName(kind)).c_str(), what);
  for (const char c : line.substr(0, 200))
    std::fprintf(stderr, "%02X ", static_cast<unsigned char>(c));
  std::fprintf(stderr, "\n");
  std::abort();
}

// The row the general reading makes of the line at the front of `bytes`, as the reader gives
// it a line; nothing where it is no row, too long or not whole.
std::optional<RowText> GeneralRow(std::string_view bytes) {
  const std::size_t lf = bytes.find('\n');
  if (lf == std::string_view::npos || lf > MaxLineBytes) return std::nullopt;
  std::string_view line = bytes.substr(0, lf);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  const ScannedLine scanned = ScanLine(line);
  if (const auto* row = std::get_if<RowText>(&scanned)) return *row;
  return std::nullopt;
}

const char* Scan(AnyRowScanner& scanner, std::string_view bytes, const LastDateText& last,
                 RowText& row) {
  return std::visit(
      [&](auto& s) { return s.Scan(bytes.data(), bytes.data() + bytes.size(), last, row); },
      scanner);
}

// Every line start of `log`, by every plain-row scanner, with the last row's date unknown,
// this line's own and the one before's (any text without a line end will do: what a scanner
// takes must not depend on it being a date).
void CheckLineByLine(const std::string& log) {
  for (const RowScannerKind kind : AvailableRowScanners()) {
    if (kind == RowScannerKind::General) continue;
    AnyRowScanner scanner = MakeRowScanner(kind);
    LastDateText before;
    for (std::size_t at = 0; at < log.size();) {
      const std::size_t lf = log.find('\n', at);
      const std::size_t next = lf == std::string::npos ? log.size() : lf + 1;
      // The line and what follows it, as far as a scanner may look ahead.
      const ExactBytes rest(std::string_view(log).substr(at, next - at + 160));
      const std::string_view bytes = rest.View();
      const std::optional<RowText> general = GeneralRow(bytes);
      LastDateText own;
      if (general) own.Assign(general->date);
      const LastDateText none;
      for (const LastDateText* last : std::array<const LastDateText*, 3>{&own, &before, &none}) {
        const LastDateText& date = *last;
        RowText row;
        const char* end = Scan(scanner, bytes, date, row);
        if (end != nullptr) {
          Check(general.has_value(), "took what the general reading makes no row of", kind, bytes);
          Check(row.date == general->date && row.secondOfDay == general->secondOfDay &&
                    row.values.latency == general->values.latency &&
                    row.values.counts == general->values.counts,
                "read another row than the general reading", kind, bytes);
          Check(end == bytes.data() + (next - at), "ended the row elsewhere", kind, bytes);
          Check(!row.lastRowsDate || row.date == date.Text(), "took the last date wrongly", kind,
                bytes);
        }
        // Cut before its line end, nothing of it is whole.
        if (lf != std::string::npos) {
          const ExactBytes cut(bytes.substr(0, lf - at));
          Check(Scan(scanner, cut.View(), date, row) == nullptr, "took a line not yet whole", kind,
                bytes);
        }
      }
      if (general) before = own;
      at = next;
    }
  }
}

// Reads `log` with the scanner of `kind`, in pieces ending at `cuts` (sorted, within it).
LogReader ReadWith(RowScannerKind kind, const std::string& log,
                   const std::vector<std::size_t>& cuts) {
  // Small latency chunks: a reader of the default ones fills a megabyte before its first row.
  LogReader reader(std::nullopt, 64, kind);
  std::string held;
  std::size_t from = 0;
  for (const std::size_t cut : cuts) {
    held.append(log, from, cut - from);
    from = cut;
    const ExactBytes buffer(held);
    const std::size_t used = reader.ReadLines(buffer.View());
    if (used > held.size()) std::abort();
    held.erase(0, used);
  }
  return reader;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  std::vector<std::size_t> cuts(input.ConsumeIntegralInRange<std::size_t>(0, 8));
  for (std::size_t& cut : cuts) cut = input.ConsumeIntegral<std::uint16_t>();
  const std::string log = input.ConsumeRemainingBytesAsString();

  CheckLineByLine(log);

  for (std::size_t& cut : cuts) cut = log.empty() ? 0 : cut % (log.size() + 1);
  std::sort(cuts.begin(), cuts.end());
  cuts.push_back(log.size());
  const std::string expected = Describe(ReadWith(RowScannerKind::General, log, {log.size()}));
  for (const RowScannerKind kind : AvailableRowScanners()) {
    const std::string how = "with the " + std::string(RowScannerName(kind)) + " scanner";
    ExpectSame(how.c_str(), expected, Describe(ReadWith(kind, log, {log.size()})));
    ExpectSame((how + " in pieces").c_str(), expected, Describe(ReadWith(kind, log, cuts)));
  }
  return 0;
}
