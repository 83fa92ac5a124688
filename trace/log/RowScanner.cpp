/*
 * Decides which plain-row scanners this build and processor can run, lists them, names them and
 * makes one as a variant. Runs is the one test: General and Scalar always run, Sse2 only where the
 * build targets SSE2, Avx2 only where it is built in and the processor reports support.
 * AvailableRowScanners keeps the kinds in enum order, and MakeRowScanner turns a kind that does
 * not run into the last of them.
 */
#include "trace/log/RowScanner.h"

#include <vector>

namespace vq::trace {
namespace {

bool Runs(RowScannerKind kind) {
  switch (kind) {
    case RowScannerKind::General:
    case RowScannerKind::Scalar:
      return true;
    case RowScannerKind::Sse2:
#if defined(__SSE2__)
      return true;
#else
      return false;
#endif
    case RowScannerKind::Avx2:
#if defined(VQ_AVX2_ROW_SCANNER)
      return Avx2RowScanner::Supported();
#else
      return false;
#endif
  }
  // Reached only for a value outside the enum's four.
  return false;
}

}  // namespace

std::span<const RowScannerKind> AvailableRowScanners() {
  // The processor does not change while the program runs: asked once.
  static const std::vector<RowScannerKind> available = [] {
    std::vector<RowScannerKind> kinds;
    for (const RowScannerKind kind : {RowScannerKind::General, RowScannerKind::Scalar,
                                      RowScannerKind::Sse2, RowScannerKind::Avx2}) {
      if (Runs(kind)) kinds.push_back(kind);
    }
    return kinds;
  }();
  return available;
}

RowScannerKind FastestRowScanner() {
  // Never empty, since General and Scalar are always listed, so this is at least Scalar.
  return AvailableRowScanners().back();
}

std::string_view RowScannerName(RowScannerKind kind) {
  switch (kind) {
    case RowScannerKind::General:
      return "general";
    case RowScannerKind::Scalar:
      return "scalar";
    case RowScannerKind::Sse2:
      return "sse2";
    case RowScannerKind::Avx2:
      return "avx2";
  }
  return "?";
}

AnyRowScanner MakeRowScanner(RowScannerKind kind) {
  if (!Runs(kind)) kind = FastestRowScanner();
  switch (kind) {
    case RowScannerKind::General:
      return GeneralOnly{};
    case RowScannerKind::Scalar:
      return ScalarRowScanner{};
    case RowScannerKind::Sse2:
#if defined(__SSE2__)
      return Sse2RowScanner{};
#else
      break;
#endif
    case RowScannerKind::Avx2:
#if defined(VQ_AVX2_ROW_SCANNER)
      return Avx2RowScanner{};
#else
      break;
#endif
  }
  return ScalarRowScanner{};
}

}  // namespace vq::trace
