#include "toolkit/Memo.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <cmath>

#include "toolkit/FittingFont.h"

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
  // Replacing the text scrolls back to the top; the report is replaced every second, so the
  // user could otherwise never read what lies below.
  QPlainTextEdit& edit = Edit(Native());
  const int vertical = edit.verticalScrollBar()->value();
  const int horizontal = edit.horizontalScrollBar()->value();
  edit.setPlainText(qtText);
  edit.verticalScrollBar()->setValue(vertical);
  edit.horizontalScrollBar()->setValue(horizontal);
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
  QPlainTextEdit& edit = Edit(Native());
  const bool wraps = edit.lineWrapMode() != QPlainTextEdit::NoWrap;
  edit.setVerticalScrollBarPolicy(shown ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  edit.setHorizontalScrollBarPolicy(shown && !wraps ? Qt::ScrollBarAsNeeded
                                                    : Qt::ScrollBarAlwaysOff);
}

void TMemo::FitFontToLines(int lines) {
  QPlainTextEdit& edit = Edit(Native());
  QFont font = edit.parentWidget()->font();
  const int largest = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
  // The text starts the document's margin below the frame's inner edge.
  const int margin = static_cast<int>(std::ceil(edit.document()->documentMargin()));
  const int height = edit.height() - 2 * edit.frameWidth() - 2 * margin;
  const auto linePitch = [font](int pixels) mutable {
    font.setPixelSize(pixels);
    return static_cast<int>(std::ceil(QFontMetricsF(font).lineSpacing()));
  };
  font.setPixelSize(FittingFontPixels(largest, MinimumFontPixels, lines, height, linePitch));
  edit.setFont(font);
}

}  // namespace vq
