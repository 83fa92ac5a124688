#include "toolkit/MessageBoxPresenter.h"

#include <QMessageBox>
#include <QString>

#include "toolkit/Application.h"
#include "toolkit/qt/QtParts.h"

namespace vq {

void MessageBoxPresenter::ShowError(const std::string& caption, const std::string& text) {
  // Over the main form, whichever program is active; before the form is on screen (a failure
  // while it is being shown) the box stands alone, and the form opens when it is dismissed.
  // Modal for the whole application either way, so no press or close runs inside it.
  const TForm* main = application_.MainForm();
  QWidget* parent = main != nullptr && main->Visible() ? main->Native().widget.get() : nullptr;
  QMessageBox box(QMessageBox::Critical, QString::fromLocal8Bit(caption),
                  QString::fromLocal8Bit(text), QMessageBox::Ok, parent);
  box.setWindowModality(Qt::ApplicationModal);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace vq
