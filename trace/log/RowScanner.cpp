#include "trace/log/RowScanner.h"

#include <array>

namespace vq::trace {
namespace {

#if defined(__SSE2__)
constexpr std::array Available = {RowScannerKind::General, RowScannerKind::Scalar,
                                  RowScannerKind::Sse2};
#else
constexpr std::array Available = {RowScannerKind::General, RowScannerKind::Scalar};
#endif

}  // namespace

std::span<const RowScannerKind> AvailableRowScanners() {
  return Available;
}

RowScannerKind FastestRowScanner() {
#if defined(__SSE2__)
  return RowScannerKind::Sse2;
#else
  return RowScannerKind::Scalar;
#endif
}

std::string_view RowScannerName(RowScannerKind kind) {
  switch (kind) {
    case RowScannerKind::General:
      return "general";
    case RowScannerKind::Scalar:
      return "scalar";
    case RowScannerKind::Sse2:
      return "sse2";
  }
  return "?";
}

AnyRowScanner MakeRowScanner(RowScannerKind kind) {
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
  }
  return ScalarRowScanner{};
}

}  // namespace vq::trace
