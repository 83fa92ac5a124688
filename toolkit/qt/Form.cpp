/*
 * Implements TForm with a top-level FormWidget that turns Qt's close, resize and locale-change
 * events into OnClose, control placement and OnLocaleChange, with each handler run through the
 * application's RunHandler. A form adds itself to its application when built and removes itself
 * when destroyed. An accepted close of the main form terminates the application.
 */
#include "toolkit/Form.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFontDatabase>
#include <QIcon>
#include <QResizeEvent>

#include "toolkit/Application.h"
#include "toolkit/qt/QtParts.h"

namespace vq {

namespace {

// The window of a TForm: turns Qt's events into the form's.
class FormWidget final : public QWidget {
 public:
  explicit FormWidget(TForm& form) : QWidget(nullptr, Qt::Window), form_(form) {}

 protected:
  void closeEvent(QCloseEvent* event) override {
    // caHide is the default, so a form without an OnClose handler simply hides.
    TCloseAction action = TCloseAction::caHide;
    TApplication& application = form_.Application();
    const bool handled = application.RunHandler([&] {
      if (form_.OnClose) form_.OnClose(form_, action);
    });
    // A close handler that failed leaves the window open, like one that chose caNone.
    if (!handled || action == TCloseAction::caNone) {
      event->ignore();
      return;
    }
    event->accept();
    // Only the main form's close ends the program; the application does not quit when its last
    // window closes.
    if (application.MainForm() == &form_) application.Terminate();
  }

  void resizeEvent(QResizeEvent* event) override {
    // Each control is placed from its designed bounds and the new size, never from its current
    // geometry.
    for (TControl::Impl* control : form_.Native().controls) {
      control->Follow(event->size().width(), event->size().height());
    }
  }

  bool event(QEvent* event) override {
    if (event->type() == QEvent::LocaleChange && form_.OnLocaleChange) {
      form_.Application().RunHandler([this] { form_.OnLocaleChange(form_); });
    }
    return QWidget::event(event);
  }

 private:
  TForm& form_;
};

}  // namespace

TForm::TForm(TApplication& application)
    : impl_(std::make_unique<Impl>(Impl{application, nullptr, {}})) {
  // Built with no parent, so the widget is a top-level window owned only by impl_.
  impl_->widget = std::make_unique<FormWidget>(*this);
  application.AddForm(*this);
}

TForm::~TForm() {
  impl_->application.RemoveForm(*this);
}

TApplication& TForm::Application() const {
  return impl_->application;
}

void TForm::SetCaption(const std::string& caption) {
  impl_->widget->setWindowTitle(QString::fromLocal8Bit(caption));
}

std::string TForm::Caption() const {
  return impl_->widget->windowTitle().toLocal8Bit().toStdString();
}

void TForm::SetClientSize(int width, int height) {
  impl_->widget->resize(width, height);
}
int TForm::ClientWidth() const {
  return impl_->widget->width();
}
int TForm::ClientHeight() const {
  return impl_->widget->height();
}

void TForm::SetBorderIcons(TBorderIcons icons) {
  // CustomizeWindowHint drops the default title-bar buttons, so only Close and those chosen below
  // appear.
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
  if (icons.minimize) flags |= Qt::WindowMinimizeButtonHint;
  if (icons.maximize) flags |= Qt::WindowMaximizeButtonHint;
  impl_->widget->setWindowFlags(flags);
}

void TForm::SetFontHeight(int pixels) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
  font.setPixelSize(pixels);
  impl_->widget->setFont(font);
}

void TForm::SetIcon(const std::string& resourcePath) {
  impl_->widget->setWindowIcon(QIcon(QString::fromStdString(resourcePath)));
}

void TForm::Show() {
  // An already visible form is not shown again, so OnShow does not run twice in a row.
  if (impl_->widget->isVisible()) return;
  impl_->application.RunHandler([this] {
    if (OnShow) OnShow(*this);
  });
  impl_->widget->show();
}

void TForm::Hide() {
  impl_->widget->hide();
}
bool TForm::Visible() const {
  return impl_->widget->isVisible();
}
void TForm::Close() {
  // QWidget::close sends a close event, so this goes through closeEvent and OnClose like the title
  // bar's Close.
  impl_->widget->close();
}

}  // namespace vq
