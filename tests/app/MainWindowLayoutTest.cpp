#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include "tests/app/MeasuringWindow.h"

namespace vq::test {
namespace {

class MainWindowLayoutTest : public MeasuringWindowTest {
 protected:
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
  EXPECT_EQ(memo->font().pixelSize(), 13);
  EXPECT_EQ(button->font().pixelSize(), 13);

  EXPECT_EQ(memo->geometry(), QRect(0, 0, 673, 377));
  EXPECT_FALSE(memo->isReadOnly());
  EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
  EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_EQ(memo->toPlainText(), QString());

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
  const Case cases[] = {
      {{900, 600}, {0, 0, 902, 566}, {777, 572, 115, 25}},
      {{500, 300}, {0, 0, 502, 266}, {377, 272, 115, 25}},
      {{671, 411}, {0, 0, 673, 377}, {548, 383, 115, 25}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.client.width());
    window->SetClientSize(c.client.width(), c.client.height());
    EXPECT_TRUE(ProcessUntil([&] { return form->size() == c.client; }));
    EXPECT_EQ(memo->geometry(), c.memo);
    EXPECT_EQ(button->geometry(), c.button);
  }
}

TEST_F(MainWindowLayoutTest, TextTypedIntoTheMemoStaysUntilTheNextTickReplacesItWhole) {
  auto window = OpenWindow();
  ASSERT_TRUE(WaitForReport(*window));
  const std::string typed = "a note of my own\r\nsecond line";
  window->Memo1.SetText(typed);
  EXPECT_EQ(window->Memo1.Text(), typed);
  ASSERT_TRUE(WaitForReport(*window, typed));
  EXPECT_EQ(Split(window->Memo1.Text(), "\r\n").size(), 26u);
}

// Presses and releases a key on whichever widget has the keyboard focus, as the user does.
void Type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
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
