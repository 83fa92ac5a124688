/*
 * Moves and stretches a control's designed rectangle as its form grows, each axis on its own.
 * Anchored to both edges it stretches by the growth; to the far edge only it moves by it. Anchored
 * to neither it moves by half, and to the near edge only it stays put.
 */
#include "toolkit/Control.h"

#include <utility>

namespace vq {

TRect AnchoredBounds(const TRect& bounds, TAnchors anchors, int designedWidth, int designedHeight,
                     int nowWidth, int nowHeight) {
  const auto follow = [](int start, int size, bool near, bool far, int grow) {
    if (near && far) return std::pair{start, size + grow};
    if (far) return std::pair{start + grow, size};
    if (!near) return std::pair{start + grow / 2, size};  // neither edge: stays centred
    return std::pair{start, size};
  };
  const auto [left, width] =
      follow(bounds.left, bounds.width, anchors.left, anchors.right, nowWidth - designedWidth);
  const auto [top, height] =
      follow(bounds.top, bounds.height, anchors.top, anchors.bottom, nowHeight - designedHeight);
  return {left, top, width, height};
}

}  // namespace vq
