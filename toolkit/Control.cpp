/*
 * Ties the toolkit's controls to Qt widgets and keeps them placed as their form resizes. Each
 * control lists its Impl in the parent form's native control list for as long as it lives.
 * SetBounds and SetAnchors record the designed rectangle together with the form's client size at
 * that moment. Follow then places the widget by AnchoredBounds from the difference between that
 * size and the form's current one.
 */
#include "toolkit/Control.h"

#include "toolkit/QtParts.h"

namespace vq {

TRect AnchoredBounds(const TRect& bounds, TAnchors anchors, int designedWidth, int designedHeight,
                     int nowWidth, int nowHeight) {
  // With only the right anchor, a 200-wide form grown to 260 gives grow 60, so a control at left
  // 150 moves to 210 and keeps its width.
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

void TControl::Impl::Follow(int formWidth, int formHeight) {
  if (!widget) return;
  const TRect now = AnchoredBounds(designed, anchors, designedFormWidth, designedFormHeight,
                                   formWidth, formHeight);
  widget->setGeometry(now.left, now.top, now.width, now.height);
}

TControl::TControl(TForm& parent, std::unique_ptr<Impl> impl)
    : parent_(parent), impl_(std::move(impl)) {
  parent_.Native().controls.push_back(impl_.get());
}

TControl::~TControl() {
  std::erase(parent_.Native().controls, impl_.get());
  delete impl_->widget.data();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  impl_->designed = {left, top, width, height};
  impl_->designedFormWidth = parent_.ClientWidth();
  impl_->designedFormHeight = parent_.ClientHeight();
  impl_->widget->setGeometry(left, top, width, height);
}

void TControl::SetAnchors(TAnchors anchors) {
  // The current geometry becomes the design, so anchors set after a resize count growth from the
  // form's present size, not from the first bounds.
  impl_->designed = Bounds();
  impl_->designedFormWidth = parent_.ClientWidth();
  impl_->designedFormHeight = parent_.ClientHeight();
  impl_->anchors = anchors;
}

TRect TControl::Bounds() const {
  const QRect r = impl_->widget->geometry();
  return {r.x(), r.y(), r.width(), r.height()};
}

void TControl::SetLeftToRight() {
  impl_->widget->setLayoutDirection(Qt::LeftToRight);
}

}  // namespace vq
