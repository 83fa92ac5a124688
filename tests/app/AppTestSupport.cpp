/*
 * Holds the test process's one application object and the helpers that drive its message loop.
 * TestApplication creates the application on first use, and a global test environment destroys it
 * after the last test. ProcessUntil is the loop the other waits build on: ProcessFor runs it for a
 * fixed time, and ErrorRecorder::ShowError uses it to keep handling messages while a recorded box
 * is "open". ScopedEnv restores an environment variable on destruction, and ReadCrLfLines splits a
 * file's bytes with Split.
 */
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <utility>

#include "platform/Clock.h"

namespace vq::test {

namespace {

// Kept at namespace scope so they outlive the application built from them.
int argc = 1;
char name[] = "vq_app_tests";
char* argv[] = {name, nullptr};
std::unique_ptr<TApplication> application;

// Qt cannot be torn down once static destruction has begun, so the application goes when
// the last test has run.
class ApplicationTeardown final : public ::testing::Environment {
 public:
  void TearDown() override { application.reset(); }
};
[[maybe_unused]] ::testing::Environment* const teardown =
    ::testing::AddGlobalTestEnvironment(new ApplicationTeardown);

}  // namespace

TApplication& TestApplication() {
  if (!application) {
    // The last argument 0 leaves a platform that the environment already names in place.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    application = std::make_unique<TApplication>(argc, argv);
  }
  return *application;
}

bool ProcessUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  // The condition is checked before the deadline, so a condition that already holds returns true
  // at once, even with a zero deadline.
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    TestApplication().ProcessMessages();
    SleepMs(5);
  }
  return true;
}

void ProcessFor(std::chrono::milliseconds duration) {
  // The condition never holds, so this always runs to the deadline; the false result carries
  // nothing.
  ProcessUntil([] { return false; }, duration);
}

void ErrorRecorder::ShowError(const std::string& caption, const std::string& text) {
  shown.push_back({caption, text});
  if (onOpen) onOpen();
  // The hold covers one box only: exchange resets it to zero for the next one.
  const auto hold = std::exchange(holdNext, std::chrono::milliseconds{0});
  ProcessFor(hold);
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  // The old value is copied into old_ before setenv or unsetenv can change the environment that
  // getenv points into.
  if (const char* old = std::getenv(name)) old_ = old;
  if (value == nullptr) {
    unsetenv(name);
  } else {
    setenv(name, value, 1);
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    setenv(name_, old_->c_str(), 1);
  } else {
    unsetenv(name_);
  }
}

std::vector<std::string> ReadCrLfLines(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> lines = Split(content, "\r\n");
  // A final CR LF leaves an empty last part, which is dropped: "a\r\nb\r\n" splits to {"a", "b",
  // ""} and returns {"a", "b"}.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
  std::vector<std::string> parts;
  // Empty text gives no parts rather than one empty part.
  if (text.empty()) return parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(separator, start)) != std::string::npos;
       start = at + separator.size()) {
    parts.push_back(text.substr(start, at - start));
  }
  parts.push_back(text.substr(start));
  return parts;
}

}  // namespace vq::test
