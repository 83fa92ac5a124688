#pragma once

#include "trace/log/LastDateText.h"
#include "trace/log/LogLine.h"

namespace vq::trace {

// The fourteen numbers of a plain row at `p` and its line end, a number at a time: the start
// of the next line, nullptr where the row is no plain one or not whole before `end`.
const char* ReadValuesByNumber(const char* p, const char* end, RowValues& values);

// Plain rows in portable C++: a number at a time, each read a word at a time.
class ScalarRowScanner {
 public:
  // See RowScanner.
  const char* Scan(const char* p, const char* end, const LastDateText& last, RowText& row);
};

}  // namespace vq::trace
