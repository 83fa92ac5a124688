/*
 * Lays out text columns. Measure widens widths_ to each cell seen and grows it for rows longer
 * than the column list. AppendLine pads each cell to that width: on its left for Right columns, on
 * its right otherwise.
 */
#include "text/TextTable.h"

#include <algorithm>
#include <utility>

namespace vq::text {

TextTable::TextTable(std::vector<Align> columns, std::string indent)
    : align_(std::move(columns)), widths_(align_.size(), 0), indent_(std::move(indent)) {}

void TextTable::Measure(const Row& row) {
  if (widths_.size() < row.size()) widths_.resize(row.size(), 0);
  for (std::size_t c = 0; c < row.size(); ++c) widths_[c] = std::max(widths_[c], row[c].size());
}

void TextTable::AppendLine(std::string& out, const Row& row) const {
  const std::size_t start = out.size();
  out += indent_;
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (c > 0) out += "  ";
    // The width is unsigned, so every row written must have been measured first.
    const std::size_t pad = widths_[c] - row[c].size();
    const bool right = c < align_.size() && align_[c] == Align::Right;
    if (right) out.append(pad, ' ');
    out += row[c];
    if (!right) out.append(pad, ' ');
  }
  while (out.size() > start && out.back() == ' ') out.pop_back();
  out += '\n';
}

}  // namespace vq::text
