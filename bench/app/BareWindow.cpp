// What any window costs: a plain Qt window whose text, 26 lines as long as the program's
// report, is replaced every 1000 ms, for the given number of seconds.
//   vq_bench_bare_window SECONDS

#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstdlib>
#include <iostream>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " SECONDS\n";
    return 2;
  }
  const int seconds = std::atoi(argv[1]);
  int qtArgc = 1;
  QApplication application(qtArgc, argv);
  QPlainTextEdit text;
  text.resize(671, 411);
  text.show();

  int tick = 0;
  QTimer timer;
  timer.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer, &QTimer::timeout, [&] {
    ++tick;
    QString report;
    for (int k = 1; k <= 7; ++k) {
      report += QStringLiteral("Location Nordic-%1\nPackets: %2 Latency avg: 42 Drop: 0\n\n")
                    .arg(k)
                    .arg(tick * 11);
    }
    report += QStringLiteral(
        "\nSimultaneous drops: 0\n\nTrace location: \n/home/user/Documents/"
        "vq_analytics.csv");
    text.setPlainText(report);
  });
  timer.start(1000);
  QTimer::singleShot(seconds * 1000, &application, &QApplication::quit);
  return application.exec();
}
