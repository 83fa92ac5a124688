/*
 * Tests how an error message is shown. The first test checks ErrorBoxText, which appends a full
 * stop only when the last character's code is above that of '.', and leaves empty text alone. The
 * second test drives the shared test application. RunHandler runs a throwing handler and opens a
 * modal box. Timers queued beforehand fire inside that box's own event loop: one raises a second
 * failure, and the other inspects the box and presses OK.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <stdexcept>
#include <string>

#include "tests/app/AppTestSupport.h"
#include "toolkit/Application.h"
#include "toolkit/ErrorBoxText.h"

namespace vq {
namespace {

TEST(ErrorBoxText, AddsAFullStopOnlyAfterACharacterAboveIt) {
  struct Case {
    std::string message;
    std::string shown;
  };
  // Each case pairs a message with the text expected in the box. The byte 0xE9 case expects a full
  // stop, so that byte counts as above '.'.
  const Case cases[] = {
      {"", ""},
      {"Could not determine My Documents path", "Could not determine My Documents path."},
      {"Already ends.", "Already ends."},
      {"Ends in a blank ", "Ends in a blank "},
      {"Ends in a bang!", "Ends in a bang!"},
      {"Ends in a dash-", "Ends in a dash-"},
      {"Ends in a comma,", "Ends in a comma,"},
      {"Ends in a slash/", "Ends in a slash/."},  // "/" is the code right after "."
      {"Ends in a digit 7", "Ends in a digit 7."},
      {"Ends in an 8-bit letter \xE9", "Ends in an 8-bit letter \xE9."},
      {".", "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(ErrorBoxText(c.message), c.shown);
  }
}

// The box the user sees, found while it is open and dismissed with its OK button.
TEST(ErrorBox, ShowsOneModalErrorBoxAndDropsFailuresWhileItIsOpen) {
  TApplication& application = test::TestApplication();
  application.SetTitle("Velquor Location Optimizer");

  int boxesSeen = 0;
  QString text, title;
  bool errorIcon = false, onlyOk = false;
  bool secondFailureReturned = false;
  // Fires while the first box's modal loop is running. A call that opened a second box would not
  // return until that box closed.
  QTimer::singleShot(200, [&] {
    // A second failure while the first box is open must not open another box.
    secondFailureReturned = !application.RunHandler([] { throw std::runtime_error("Second"); });
  });
  QTimer::singleShot(600, [&] {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<QMessageBox*>(widget) != nullptr && widget->isVisible()) ++boxesSeen;
    }
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    text = box->text();
    title = box->windowTitle();
    errorIcon = box->icon() == QMessageBox::Critical;
    onlyOk = box->buttons().size() == 1 && box->button(QMessageBox::Ok) != nullptr;
    box->button(QMessageBox::Ok)->click();
  });

  // Blocks until the OK press at 600 ms ends the box, then returns false because the handler
  // threw.
  const bool ranToEnd = application.RunHandler([] { throw std::runtime_error("Disk full"); });

  EXPECT_FALSE(ranToEnd);
  EXPECT_TRUE(secondFailureReturned);
  EXPECT_EQ(boxesSeen, 1);
  EXPECT_EQ(text.toStdString(), "Disk full.");
  EXPECT_EQ(title.toStdString(), "Velquor Location Optimizer");
  EXPECT_TRUE(errorIcon);
  EXPECT_TRUE(onlyOk);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

}  // namespace
}  // namespace vq
