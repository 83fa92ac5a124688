#pragma once

#include <QApplication>
#include <filesystem>
#include <string>

#include "loggen/LogGenerator.h"
#include "trace/log/LocalTime.h"

namespace vq::test {

// The test process's one application object, on Qt's offscreen platform unless the
// environment chose another, with its settings in a temporary folder.
QApplication& ViewerApp();

// Handles events until `condition` holds or ten seconds have passed; returns the condition.
bool ProcessUntil(const std::function<bool()>& condition);

// 2026-12-14 09:00:00 on the local clock.
trace::LocalSeconds LogStart();

// Two hours from LogStart() with labels of their own and one of each kind of trouble:
// a local outage 600..640 s, location 3 out 1500..1590 s, a stop 3000..3700 s and a spike
// of location 2 at 5000..5020 s.
loggen::LogRecipe TwoHourRecipe();

// Writes the log into `folder`; returns its path.
std::filesystem::path WriteLog(const std::filesystem::path& folder, const loggen::LogRecipe& recipe,
                               const std::string& name = "vq_analytics.csv");

}  // namespace vq::test
