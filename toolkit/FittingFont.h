#pragma once

#include <functional>

namespace vq {

// The largest font size from `largest` down to `smallest` pixels at which `lines` lines, each
// `linePitch(size)` pixels apart, fit into `height` pixels; `smallest` when none does (the
// text then scrolls rather than shrinking past legibility).
int FittingFontPixels(int largest, int smallest, int lines, int height,
                      const std::function<int(int pixels)>& linePitch);

}  // namespace vq
