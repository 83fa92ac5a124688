#pragma once

#include <concepts>
#include <span>
#include <string_view>
#include <variant>

#include "trace/log/Avx2RowScanner.h"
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

enum class RowScannerKind { General, Scalar, Sse2, Avx2 };

// Every kind this build has and this processor runs, for the tests that hold them against
// each other.
std::span<const RowScannerKind> AvailableRowScanners();
// The one the reader uses: the fastest of those.
RowScannerKind FastestRowScanner();
std::string_view RowScannerName(RowScannerKind kind);

using AnyRowScanner = std::variant<GeneralOnly, ScalarRowScanner
#if defined(__SSE2__)
                                   ,
                                   Sse2RowScanner
#endif
#if defined(VQ_AVX2_ROW_SCANNER)
                                   ,
                                   Avx2RowScanner
#endif
                                   >;
// A kind this processor does not run is made the fastest it does.
AnyRowScanner MakeRowScanner(RowScannerKind kind);

}  // namespace vq::trace
