// velquor-trace's options over any arguments (NUL-separated in the input): no crash, and an
// answer that is either options within their bounds or one line saying what is wrong.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "programs/trace/TraceOptionTable.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\0') {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  const vq::traceprogram::ParsedOptions parsed = vq::traceprogram::ParseTraceOptions(args);
  if (!parsed.options) {
    Check(!parsed.error.empty());
    return 0;
  }
  const vq::tracecli::TraceOptions& options = *parsed.options;
  Check(parsed.error.empty());
  Check(options.width >= vq::tracecli::MinPngPixels && options.width <= vq::tracecli::MaxPngPixels);
  Check(options.height >= vq::tracecli::MinPngPixels &&
        options.height <= vq::tracecli::MaxPngPixels);
  Check(!options.from || !options.to || *options.from < *options.to);
  Check(options.mode != vq::tracecli::TraceMode::Png || options.png);
  Check(options.mode != vq::tracecli::TraceMode::Report || options.report);
  return 0;
}
