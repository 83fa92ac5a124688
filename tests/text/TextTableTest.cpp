// Aligned text tables: every column as wide as its widest cell, each aligned its own way.

#include "text/TextTable.h"

#include <gtest/gtest.h>

#include <sstream>

namespace vq::text {
namespace {

// Every row is measured before any is written, so each column is as wide as its widest cell,
// header included. Cells are parted by two spaces, and an empty last cell adds nothing, so no line
// ends in spaces.
TEST(TextTableTest, ColumnsTakeTheirWidestCellAndLinesEndWithoutSpaces) {
  TextTable table({Align::Right, Align::Left, Align::Right, Align::Left});
  const std::vector<TextTable::Row> rows = {
      {"Rank", "Location", "MOS", "Where"},
      {"1", "Nordic-1", "4.39", ""},
      {"10", "A", "-", "hop 4"},
  };
  for (const auto& row : rows) table.Measure(row);
  std::string text;
  for (const auto& row : rows) table.AppendLine(text, row);
  EXPECT_EQ(text,
            "Rank  Location   MOS  Where\n"
            "   1  Nordic-1  4.39\n"
            "  10  A            -  hop 4\n");
}

TEST(TextTableTest, AnIndentGoesBeforeEveryLineAndShortRowsEndEarly) {
  // The second argument is put before every line. The last row has two cells for three columns,
  // and its line ends after "*".
  TextTable table({Align::Right, Align::Left, Align::Right}, "  ");
  const std::vector<TextTable::Row> rows = {
      {"Hop", "Address", "Loss %"}, {"1", "192.168.1.1", "0.0"}, {"12", "*"}};
  for (const auto& row : rows) table.Measure(row);
  std::string text;
  for (const auto& row : rows) table.AppendLine(text, row);
  EXPECT_EQ(text,
            "  Hop  Address      Loss %\n"
            "    1  192.168.1.1     0.0\n"
            "   12  *\n");
}

// The rows are made twice, once to measure and once to write; none is held.
TEST(TextTableTest, WrittenTablesMeasureEveryRowBeforeWritingAny) {
  // made counts every row the generator hands to take. Two hours, made once for measuring and once
  // for writing, give 4.
  int made = 0;
  std::ostringstream out;
  WriteTable(out, TextTable({Align::Left, Align::Right}), {"Hour", "Seconds"},
             [&](const auto& take) {
               for (int hour = 9; hour <= 10; ++hour) {
                 ++made;
                 take({std::to_string(hour), std::to_string(hour * 1000)});
               }
             });
  EXPECT_EQ(made, 4);
  EXPECT_EQ(out.str(),
            "Hour  Seconds\n"
            "9        9000\n"
            "10      10000\n");
}

}  // namespace
}  // namespace vq::text
