/*
 * Backs TButton with a Qt push button made as a child of the form's window, and routes its clicked
 * signal through the application's RunHandler to OnClick. Captions pass through the local 8-bit
 * encoding both ways. Click emits the same signal as a user's press, so OnClick runs by the same
 * path.
 */
#include "toolkit/Button.h"

#include <QPushButton>

#include "toolkit/Application.h"
#include "toolkit/qt/QtParts.h"

namespace vq {

namespace {

QPushButton& PushButton(const TControl::Impl& impl) {
  // The cast holds because TButton's constructor builds its Impl from NewPushButton.
  return *static_cast<QPushButton*>(impl.widget.data());
}

QPushButton* NewPushButton(TForm& parent, std::string_view name) {
  auto* button = new QPushButton(parent.Native().widget.get());
  // Enter presses the button that has the focus, as Space does; Qt does so by itself only
  // inside dialogs.
  button->setAutoDefault(true);
  button->setObjectName(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
  return button;
}

}  // namespace

TButton::TButton(TForm& parent, std::string_view name)
    : TControl(parent, std::make_unique<Impl>(NewPushButton(parent, name))) {
  QObject::connect(&PushButton(Native()), &QPushButton::clicked, [this, &parent] {
    // Run through RunHandler, like every other event handler in the toolkit, rather than called
    // straight from Qt's signal.
    parent.Application().RunHandler([this] {
      if (OnClick) OnClick(*this);
    });
  });
}

void TButton::SetCaption(const std::string& caption) {
  PushButton(Native()).setText(QString::fromLocal8Bit(caption));
}

std::string TButton::Caption() const {
  return PushButton(Native()).text().toLocal8Bit().toStdString();
}

void TButton::Click() {
  PushButton(Native()).click();
}

}  // namespace vq
