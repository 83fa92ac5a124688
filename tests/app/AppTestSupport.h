#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/Application.h"
#include "toolkit/ErrorPresenter.h"

namespace vq::test {

// The one application object of the test process, on Qt's offscreen platform unless the
// environment chose another.
TApplication& TestApplication();

// Handles messages until `condition` holds or `deadline` has passed; returns the condition.
bool ProcessUntil(const std::function<bool()>& condition,
                  std::chrono::milliseconds deadline = std::chrono::seconds(10));
// Handles messages for the whole of `duration`.
void ProcessFor(std::chrono::milliseconds duration);

// Stands in for the modal error box, which nobody can dismiss in a test run. Like the box,
// it can stay "open" for a while, handling messages meanwhile.
class ErrorRecorder final : public ErrorPresenter {
 public:
  struct Shown {
    std::string caption;
    std::string text;
  };
  void ShowError(const std::string& caption, const std::string& text) override;

  std::vector<Shown> shown;
  // How long the next box stays open before it is dismissed.
  std::chrono::milliseconds holdNext{0};
  // Runs as the box opens, e.g. to note what the window looked like behind it.
  std::function<void()> onOpen;
};

// Sets an environment variable for the life of the object; nullptr unsets it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The lines of a file that ends every line with CR LF (an unterminated last line counts).
std::vector<std::string> ReadCrLfLines(const std::filesystem::path& file);
// Splits on every occurrence of `separator`.
std::vector<std::string> Split(const std::string& text, const std::string& separator);

}  // namespace vq::test
