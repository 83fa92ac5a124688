#include "toolkit/Memo.h"

#include <QPlainTextEdit>

#include "toolkit/qt/QtParts.h"

namespace vq {

namespace {

QPlainTextEdit& Edit(const TControl::Impl& impl) {
  return *static_cast<QPlainTextEdit*>(impl.widget.data());
}

QPlainTextEdit* NewEdit(TForm& parent, std::string_view name) {
  auto* edit = new QPlainTextEdit(parent.Native().widget.get());
  edit->setObjectName(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
  return edit;
}

}  // namespace

TMemo::TMemo(TForm& parent, std::string_view name)
    : TControl(parent, std::make_unique<Impl>(NewEdit(parent, name))) {
  // Tab and Shift+Tab move between the controls, as in every window of the desktop, rather
  // than typing a tab into the report.
  Edit(Native()).setTabChangesFocus(true);
}

void TMemo::SetText(const std::string& text) {
  // Qt starts a new paragraph at CR and again at LF, so CR LF would leave an empty line
  // between every two lines.
  QString qtText = QString::fromLocal8Bit(text);
  qtText.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  Edit(Native()).setPlainText(qtText);
}

std::string TMemo::Text() const {
  QString qtText = Edit(Native()).toPlainText();
  qtText.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return qtText.toLocal8Bit().toStdString();
}

void TMemo::SetWordWrap(bool wrap) {
  Edit(Native()).setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
  Edit(Native()).setWordWrapMode(QTextOption::WordWrap);
}

void TMemo::SetScrollBars(bool shown) {
  const Qt::ScrollBarPolicy policy = shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff;
  Edit(Native()).setHorizontalScrollBarPolicy(policy);
  Edit(Native()).setVerticalScrollBarPolicy(policy);
}

}  // namespace vq
