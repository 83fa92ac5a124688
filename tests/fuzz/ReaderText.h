#pragma once

// What the log reader's fuzz targets share: the bytes placed where AddressSanitizer sees any
// read past them, and everything a reader keeps written out, to compare two readings by.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "trace/log/LogReader.h"

namespace vq::fuzz {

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

template <typename T>
inline void Put(std::string& out, const char* name, const T& value) {
  out += name;
  out += '=';
  out += std::to_string(value);
  out += ' ';
}

// Everything the reader keeps, as text to compare.
inline std::string Describe(const trace::LogReader& reader) {
  using namespace trace;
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

// Aborts, showing both, where a reading differs from the one in one piece.
inline void ExpectSame(const char* how, const std::string& whole, const std::string& other) {
  if (whole == other) return;
  std::fprintf(stderr, "read in one piece:\n%s\n\nread %s:\n%s\n", whole.c_str(), how,
               other.c_str());
  std::abort();
}

}  // namespace vq::fuzz
