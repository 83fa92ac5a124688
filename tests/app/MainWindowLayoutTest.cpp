/*
 * Checks the main window's widgets against their designed layout and behaviour. The tests cover
 * the window size and buttons, the memo and Stop button geometry, and how both follow a resize.
 * They also check that the 26-line report fits at the designed size and scrolls otherwise, that
 * typed text lasts until the next tick, and how keyboard focus moves. The fixture opens the window
 * against local responders. ProcessUntil runs events until a condition holds, and WaitForReport
 * runs them until the memo shows a new report.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QWidget>

#include "tests/app/MeasuringWindow.h"

namespace vq::test {
namespace {

using namespace std::chrono_literals;

class MainWindowLayoutTest : public MeasuringWindowTest {
 protected:
  // Returns the top-level widget that holds a child named Memo1, or null if no such widget is
  // open.
  static QWidget* MainWidget() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (widget->findChild<QPlainTextEdit*>(QStringLiteral("Memo1")) != nullptr) return widget;
    }
    return nullptr;
  }
};

TEST_F(MainWindowLayoutTest, OpensAsDesigned) {
  auto window = OpenWindow();
  QWidget* form = MainWidget();
  ASSERT_NE(form, nullptr);
  auto* memo = form->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
  auto* button = form->findChild<QPushButton*>(QStringLiteral("Button1"));
  ASSERT_NE(button, nullptr);

  EXPECT_EQ(form->windowTitle(), QStringLiteral("Velquor Location Optimizer"));
  EXPECT_EQ(form->size(), QSize(671, 411));
  EXPECT_FALSE(form->windowFlags() & Qt::WindowMaximizeButtonHint);
  EXPECT_TRUE(form->windowFlags() & Qt::WindowMinimizeButtonHint);
  EXPECT_TRUE(form->windowFlags() & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(form->windowIcon().pixmap(32, 32).isNull()) << "no icon";
  EXPECT_EQ(button->font().pixelSize(), 13);
  EXPECT_LE(memo->font().pixelSize(), 13);
  EXPECT_GE(memo->font().pixelSize(), TMemo::MinimumFontPixels);

  // The memo starts at the corner. It is 2 px wider than the 671 px client area and 34 px shorter,
  // leaving a strip for the button.
  EXPECT_EQ(memo->geometry(), QRect(0, 0, 673, 377));
  EXPECT_FALSE(memo->isReadOnly());
  EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(memo->toPlainText(), QString());

  // 671 - 548 = 123, which is the 115 px width plus an 8 px right margin. 411 - 383 = 28, which is
  // the 25 px height plus 3 px below.
  EXPECT_EQ(button->geometry(), QRect(548, 383, 115, 25));
  EXPECT_EQ(button->text(), QStringLiteral("Stop"));
  EXPECT_EQ(button->layoutDirection(), Qt::LeftToRight);
}

TEST_F(MainWindowLayoutTest, MemoFollowsEveryEdgeAndButtonKeepsToTheBottomRightCorner) {
  auto window = OpenWindow();
  QWidget* form = MainWidget();
  ASSERT_NE(form, nullptr);
  auto* memo = form->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
  auto* button = form->findChild<QPushButton*>(QStringLiteral("Button1"));

  struct Case {
    QSize client;
    QRect memo;
    QRect button;
  };
  // Every row keeps those offsets. For 900 x 600 the memo is 902 x 566 and the button sits at 900
  // - 123 = 777, 600 - 28 = 572.
  const Case cases[] = {
      {{900, 600}, {0, 0, 902, 566}, {777, 572, 115, 25}},
      {{500, 300}, {0, 0, 502, 266}, {377, 272, 115, 25}},
      {{671, 411}, {0, 0, 673, 377}, {548, 383, 115, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client.width());
    window->SetClientSize(c.client.width(), c.client.height());
    // The resize takes effect through the event loop, so geometry is read only after the form
    // reports the new size.
    EXPECT_TRUE(ProcessUntil([&] { return form->size() == c.client; }));
    EXPECT_EQ(memo->geometry(), c.memo);
    EXPECT_EQ(button->geometry(), c.button);
  }
}

// How far below the memo's visible area the report's last line ends; 0 or less: in view.
int LastLineBelowView(const QPlainTextEdit& memo) {
  QTextCursor end(memo.document());
  end.movePosition(QTextCursor::End);
  // cursorRect's bottom is the last pixel row of the end line, so +1 gives where that line ends. A
  // bottom of 376 in a 377 px viewport gives 0, which is just in view.
  return memo.cursorRect(end).bottom() + 1 - memo.viewport()->height();
}

TEST_F(MainWindowLayoutTest, TheWholeReportShowsAtTheDesignedSizeAndScrollsWhereItCannot) {
  auto window = OpenWindow();
  QWidget* form = MainWidget();
  ASSERT_NE(form, nullptr);
  auto* memo = form->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
  ASSERT_TRUE(WaitForReport(*window));
  // A count of 26 lines means no report line wrapped at the designed width.
  ASSERT_EQ(memo->document()->lineCount(), 26) << "a line wrapped";
  EXPECT_LE(LastLineBelowView(*memo), 0) << "the log path is cut off";
  EXPECT_FALSE(memo->verticalScrollBar()->isVisible());

  const QFont designedFont = memo->font();
  struct Case {
    const char* what;
    QSize client;
    int fontPixels;
  };
  // A shorter window and a doubled font each push the report past the view, so a scroll bar must
  // appear.
  const Case cases[] = {
      {"a smaller window", {671, 250}, designedFont.pixelSize()},
      {"a larger font", {671, 411}, 2 * designedFont.pixelSize()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QFont font = designedFont;
    font.setPixelSize(c.fontPixels);
    memo->setFont(font);
    window->SetClientSize(c.client.width(), c.client.height());
    ASSERT_TRUE(ProcessUntil([&] { return form->size() == c.client; }));
    ASSERT_TRUE(ProcessUntil([&] { return memo->verticalScrollBar()->isVisible(); }, 2000ms))
        << "no scroll bar although the report does not fit";

    // The user scrolls to the path; the ticks that follow leave the view there.
    memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
    const int scrolledTo = memo->verticalScrollBar()->value();
    ASSERT_GT(scrolledTo, 0);
    EXPECT_LE(LastLineBelowView(*memo), 0);
    // Each WaitForReport waits for text that differs from the current text, that is, for the next
    // tick's report. The scroll position must survive that replacement.
    for (int tick = 0; tick < 2; ++tick) {
      ASSERT_TRUE(WaitForReport(*window, window->Memo1.Text()));
      EXPECT_EQ(memo->verticalScrollBar()->value(), scrolledTo);
    }
  }
  // Restoring the designed font and size must hide the scroll bar again, with the last line still
  // in view.
  memo->setFont(designedFont);
  window->SetClientSize(671, 411);
  ASSERT_TRUE(ProcessUntil([&] { return !memo->verticalScrollBar()->isVisible(); }, 2000ms));
  EXPECT_LE(LastLineBelowView(*memo), 0);
}

TEST_F(MainWindowLayoutTest, TextTypedIntoTheMemoStaysUntilTheNextTickReplacesItWhole) {
  auto window = OpenWindow();
  ASSERT_TRUE(WaitForReport(*window));
  const std::string typed = "a note of my own\r\nsecond line";
  // Text uses "\r\n" as the line break in both directions. When the next report splits into 26
  // lines, the typed lines were replaced rather than kept alongside it.
  window->Memo1.SetText(typed);
  EXPECT_EQ(window->Memo1.Text(), typed);
  ASSERT_TRUE(WaitForReport(*window, typed));
  EXPECT_EQ(Split(window->Memo1.Text(), "\r\n").size(), 26u);
}

// Presses and releases a key on whichever widget has the keyboard focus, as the user does.
void Type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  // The focus widget is read again before the release, so after a Tab the release goes to the
  // widget that took the focus.
  for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QKeyEvent event(type, key, modifiers);
    QApplication::sendEvent(focus, &event);
  }
}

TEST_F(MainWindowLayoutTest, TabMovesBetweenReportAndButtonAndSpaceOrEnterPressesIt) {
  auto window = OpenWindow();
  QWidget* form = MainWidget();
  ASSERT_NE(form, nullptr);
  auto* memo = form->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
  auto* button = form->findChild<QPushButton*>(QStringLiteral("Button1"));
  int presses = 0;
  window->Button1.OnClick = [&](TObject&) { ++presses; };
  // Key events go to QApplication::focusWidget, which is null unless the form is the active
  // window.
  QApplication::setActiveWindow(form);
  ASSERT_TRUE(ProcessUntil([&] { return form->isActiveWindow(); }));
  memo->setFocus(Qt::OtherFocusReason);
  const std::string text = window->Memo1.Text();

  struct Step {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QWidget* focusAfter;
    int pressesAfter;
  };
  // Tab leaves the memo instead of being typed into it. Space, Return and keypad Enter each click
  // the focused button. Backtab walks the same two-widget cycle in reverse.
  const Step steps[] = {
      {Qt::Key_Tab, Qt::NoModifier, button, 0},
      {Qt::Key_Space, Qt::NoModifier, button, 1},
      {Qt::Key_Return, Qt::NoModifier, button, 2},
      {Qt::Key_Enter, Qt::KeypadModifier, button, 3},
      {Qt::Key_Tab, Qt::NoModifier, memo, 3},
      {Qt::Key_Backtab, Qt::ShiftModifier, button, 3},
      {Qt::Key_Backtab, Qt::ShiftModifier, memo, 3},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
    Type(step.key, step.modifiers);
    EXPECT_EQ(QApplication::focusWidget(), step.focusAfter);
    EXPECT_EQ(presses, step.pressesAfter);
  }
  EXPECT_EQ(window->Memo1.Text(), text) << "a key typed into the report";
}

}  // namespace
}  // namespace vq::test
