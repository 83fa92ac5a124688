/*
 * Shared setup for the viewer tests. It provides a QApplication that is created on first use, with
 * its settings in a temporary folder. It also provides an event pump that waits on a condition for
 * at most ten seconds, and a generated two-hour log written to disk. The application and its
 * folder are file-level objects: the first ViewerApp call creates them, and a gtest global
 * environment destroys them after the last test.
 */
#include "ViewerTestSupport.h"

#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <fstream>
#include <memory>

#include <gtest/gtest.h>

#include "tests/support/TempDir.h"

namespace vq::test {

namespace {

// QApplication is constructed from argc and argv, so they are kept as statics that live as long as
// it does. name is a writable array because argv holds char*.
int argc = 1;
char name[] = "vq_viewer_tests";
char* argv[] = {name, nullptr};
std::unique_ptr<QApplication> application;
std::unique_ptr<TempDir> settings;

// Qt cannot be torn down once static destruction has begun, so the application goes when
// the last test has run.
class ApplicationTeardown final : public ::testing::Environment {
 public:
  void TearDown() override {
    // The application goes before the folder its settings point into.
    application.reset();
    settings.reset();
  }
};
[[maybe_unused]] ::testing::Environment* const teardown =
    ::testing::AddGlobalTestEnvironment(new ApplicationTeardown);

}  // namespace

QApplication& ViewerApp() {
  if (!application) {
    // The folder and XDG_CONFIG_HOME are set before the application exists, so settings the tests
    // write land in the temporary folder.
    settings = std::make_unique<TempDir>();
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", settings->Path().string().c_str());
    application = std::make_unique<QApplication>(argc, argv);
    QApplication::setOrganizationName("VelquorTest");
    QApplication::setApplicationName("Velquor Trace Test");
  }
  return *application;
}

bool ProcessUntil(const std::function<bool()>& condition) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    // The limit is 10000 ms. Each turn handles events for up to 50 ms, then sleeps 5 ms before
    // testing the condition again.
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
