#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace vq::text {

enum class Align { Left, Right };

// Columns padded to their widest cell and two spaces apart, each aligned its own way, with
// nothing at a line's end but its line feed. Every row is measured before any is written:
// a long table need not be held whole if its rows can be made twice.
class TextTable {
 public:
  using Row = std::vector<std::string>;

  // `indent` goes before every line.
  explicit TextTable(std::vector<Align> columns, std::string indent = {});

  void Measure(const Row& row);
  // The row as a line, its line feed included, onto the end of `out`.
  void AppendLine(std::string& out, const Row& row) const;

 private:
  std::vector<Align> align_;
  std::vector<std::size_t> widths_;
  std::string indent_;
};

// The header and the rows `forEachRow(take)` hands to `take`, as a table; `forEachRow` is
// called twice, to measure and to write.
template <class ForEachRow>
void WriteTable(std::ostream& out, TextTable table, const TextTable::Row& header,
                ForEachRow&& forEachRow) {
  table.Measure(header);
  forEachRow([&](const TextTable::Row& row) { table.Measure(row); });
  std::string line;
  const auto write = [&](const TextTable::Row& row) {
    line.clear();
    table.AppendLine(line, row);
    out << line;
  };
  write(header);
  forEachRow(write);
}

}  // namespace vq::text
