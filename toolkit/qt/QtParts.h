#pragma once

// The toolkit's Qt side, shared by its own sources and never included by a public header.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "toolkit/Control.h"
#include "toolkit/Form.h"

namespace vq {

struct TControl::Impl {
  explicit Impl(QWidget* widget) : widget(widget) {}
  // Places the widget for the form's new client size.
  void Follow(int formWidth, int formHeight);

  QPointer<QWidget> widget;
  TRect designed;
  int designedFormWidth = 0;
  int designedFormHeight = 0;
  TAnchors anchors;
};

struct TForm::Impl {
  TApplication& application;
  std::unique_ptr<QWidget> widget;
  std::vector<TControl::Impl*> controls;
};

}  // namespace vq
