#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "measure/LocationTable.h"
#include "measure/MeasurementBoard.h"
#include "live/DocumentsPath.h"

namespace vq::test {

// A board as the start-up sequence leaves it: the built-in labels, every counter zero.
inline void LabelBoard(MeasurementBoard& board) {
  FillLocationTable(board, BuiltInLocationTable());
}

// The documents lookup of a real folder: the folder and one separator.
inline DocumentsPathFn DocumentsIn(const std::filesystem::path& folder) {
  return [text = folder.string() + "/"] { return text; };
}

inline std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> pieces;
  std::string::size_type start = 0;
  for (auto end = text.find(separator); end != std::string::npos;
       end = text.find(separator, start)) {
    pieces.push_back(text.substr(start, end - start));
    start = end + separator.size();
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// The lines of a file whose every line, the last one included, ends with CR LF; a stray CR or
// LF, or bytes after the last line end, fail the calling test.
inline std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines = Split(text, "\r\n");
  EXPECT_EQ(lines.back(), "") << "the last line has no CR LF";
  lines.pop_back();
  for (const std::string& line : lines) {
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray line break in " << line;
  }
  return lines;
}

}  // namespace vq::test
