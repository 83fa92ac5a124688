#include "toolkit/MessageBoxPresenter.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace vq {

void MessageBoxPresenter::ShowError(const std::string& caption, const std::string& text) {
  // The active window is the main form once it is visible; before that (a failure while the
  // form is being shown) the box stands alone, and the form opens when it is dismissed.
  QMessageBox box(QMessageBox::Critical, QString::fromLocal8Bit(caption),
                  QString::fromLocal8Bit(text), QMessageBox::Ok, QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace vq
