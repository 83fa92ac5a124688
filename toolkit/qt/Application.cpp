#include "toolkit/Application.h"

#include <QApplication>

#include "toolkit/Form.h"

namespace vq {

struct TApplication::Impl {
  Impl(int& argc, char** argv) : qt(argc, argv) {}

  QApplication qt;
  bool inMessageLoop = false;
};

TApplication::TApplication(int& argc, char** argv) : impl_(std::make_unique<Impl>(argc, argv)) {
  // The main form's close decides when the program ends, not the last window that Qt sees
  // closing (which may be an error box shown before the form is visible).
  QApplication::setQuitOnLastWindowClosed(false);
}

TApplication::~TApplication() = default;

void TApplication::SetDesktopEntry(std::string_view id) {
  QGuiApplication::setDesktopFileName(
      QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())));
}

void TApplication::Run() {
  if (TForm* main = MainForm()) main->Show();
  if (terminated_) return;
  impl_->inMessageLoop = true;
  QApplication::exec();
  impl_->inMessageLoop = false;
}

void TApplication::ProcessMessages() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TApplication::Terminate() {
  terminated_ = true;
  // Outside exec() an exit request would linger and end the next modal loop at once.
  if (impl_->inMessageLoop) QCoreApplication::exit(0);
}

}  // namespace vq
