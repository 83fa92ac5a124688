#pragma once

#include <concepts>
#include <span>
#include <string_view>
#include <variant>

#include "trace/log/LastDateText.h"
#include "trace/log/LogLine.h"
#include "trace/log/ScalarRowScanner.h"
#include "trace/log/Sse2RowScanner.h"

namespace vq::trace {

// A plain-row scanner reads the row at `p` straight from the buffer, where it is a plain one
// (see PlainRow.h): it fills `row` and returns the start of the next line. Anywhere else,
// and where the row is not whole before `end`, it returns nullptr and the general scanner
// (ScanLine) reads the line; what a plain-row scanner takes, ScanLine reads the same.
template <typename Scanner>
concept RowScanner = requires(Scanner& scanner, const char* p, const LastDateText& last,
                              RowText& row) {
  { scanner.Scan(p, p, last, row) } -> std::same_as<const char*>;
};

// Takes no row itself: every line is the general scanner's.
struct GeneralOnly {
  const char* Scan(const char*, const char*, const LastDateText&, RowText&) { return nullptr; }
};

enum class RowScannerKind { General, Scalar, Sse2 };

// Every kind this build has, for the tests that hold them against each other.
std::span<const RowScannerKind> AvailableRowScanners();
// The one the reader uses: the fastest this build has.
RowScannerKind FastestRowScanner();
std::string_view RowScannerName(RowScannerKind kind);

#if defined(__SSE2__)
using AnyRowScanner = std::variant<GeneralOnly, ScalarRowScanner, Sse2RowScanner>;
#else
using AnyRowScanner = std::variant<GeneralOnly, ScalarRowScanner>;
#endif
AnyRowScanner MakeRowScanner(RowScannerKind kind);

}  // namespace vq::trace
