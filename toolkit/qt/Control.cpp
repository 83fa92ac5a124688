/*
 * Keeps each control's designed bounds together with the form's client size at that moment, and
 * registers the control's Impl in its form's list so that the form's resize can call Follow.
 * Follow places the widget through AnchoredBounds. SetBounds and SetAnchors both take the form's
 * current size as the new reference. The destructor removes the control from the list before
 * deleting its widget.
 */
#include "toolkit/Control.h"

#include "toolkit/qt/QtParts.h"

namespace vq {

void TControl::Impl::Follow(int formWidth, int formHeight) {
  // The QPointer is null once Qt has deleted the widget, for instance together with its parent
  // window.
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
  // Deleting a null QPointer's pointer does nothing, so a widget already destroyed by Qt is not
  // deleted twice.
  delete impl_->widget.data();
}

void TControl::SetBounds(int left, int top, int width, int height) {
  impl_->designed = {left, top, width, height};
  impl_->designedFormWidth = parent_.ClientWidth();
  impl_->designedFormHeight = parent_.ClientHeight();
  impl_->widget->setGeometry(left, top, width, height);
}

void TControl::SetAnchors(TAnchors anchors) {
  // Takes the current geometry and form size as the new reference, so a control moved by earlier
  // resizes is anchored from where it is now.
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
