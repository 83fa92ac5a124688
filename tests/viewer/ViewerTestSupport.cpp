#include "ViewerTestSupport.h"

#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <fstream>

#include "tests/support/TempDir.h"

namespace vq::test {

QApplication& ViewerApp() {
  static TempDir settings;
  static int argc = 1;
  static char name[] = "vq_viewer_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", settings.Path().string().c_str());
    auto* application = new QApplication(argc, argv);
    QApplication::setOrganizationName("VelquorTest");
    QApplication::setApplicationName("Velquor Trace Test");
    return application;
  }();
  return *app;
}

bool ProcessUntil(const std::function<bool()>& condition) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > 10000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(5);
  }
  return true;
}

trace::LocalSeconds LogStart() {
  return *trace::ParseIso("2026-12-14T09:00:00");
}

loggen::LogRecipe TwoHourRecipe() {
  loggen::LogRecipe recipe;
  recipe.start = LogStart();
  recipe.seconds = 7200;
  recipe.labels = {"North A", "North B", "Centre C", "North D", "Centre E", "Centre F", "South G"};
  recipe.plants = {{loggen::PlantKind::LocalOutage, 600, 40},
                   {loggen::PlantKind::LocationOutage, 1500, 90, 3},
                   {loggen::PlantKind::Gap, 3000, 700},
                   {loggen::PlantKind::LatencySpike, 5000, 20, 2, 480}};
  return recipe;
}

std::filesystem::path WriteLog(const std::filesystem::path& folder, const loggen::LogRecipe& recipe,
                               const std::string& name) {
  const std::filesystem::path path = folder / name;
  std::ofstream out(path, std::ios::binary);
  loggen::WriteLog(recipe, out);
  return path;
}

}  // namespace vq::test
