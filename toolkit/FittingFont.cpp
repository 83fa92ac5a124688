/*
 * Tries each size from `largest` downward; `smallest` itself is never tested, and is returned when
 * nothing above it fits.
 */
#include "toolkit/FittingFont.h"

namespace vq {

int FittingFontPixels(int largest, int smallest, int lines, int height,
                      const std::function<int(int pixels)>& linePitch) {
  for (int pixels = largest; pixels > smallest; --pixels) {
    if (lines * linePitch(pixels) <= height) return pixels;
  }
  return smallest;
}

}  // namespace vq
