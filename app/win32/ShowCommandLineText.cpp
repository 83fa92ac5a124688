#include <windows.h>

#include <string>

#include "app/CommandLine.h"

namespace vq {
namespace {

std::string WithCrLf(const std::string& text) {
  std::string result;
  for (char c : text) {
    if (c == '\n') result += '\r';
    result += c;
  }
  return result;
}

// Where one of the two texts goes. A window program has standard handles only when its
// starter redirected them; started from a console it can borrow that console instead.
class TextOutput {
 public:
  explicit TextOutput(DWORD which) : handle_(GetStdHandle(which)) {
    if (handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE) return;
    handle_ = INVALID_HANDLE_VALUE;
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && GetLastError() != ERROR_ACCESS_DENIED) return;
    handle_ = CreateFileA("CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    owned_ = handle_ != INVALID_HANDLE_VALUE;
  }
  ~TextOutput() {
    if (owned_) CloseHandle(handle_);
  }
  TextOutput(const TextOutput&) = delete;
  TextOutput& operator=(const TextOutput&) = delete;

  // True when the whole text was written.
  bool Write(const std::string& text) {
    if (text.empty()) return true;
    if (handle_ == INVALID_HANDLE_VALUE) return false;
    const std::string lines = WithCrLf(text);
    DWORD written = 0;
    return WriteFile(handle_, lines.data(), static_cast<DWORD>(lines.size()), &written, nullptr) &&
           written == lines.size();
  }

 private:
  HANDLE handle_;
  bool owned_ = false;
};

}  // namespace

// Started from a console or with redirected output, the texts go there; started from the
// desktop, where there is no console, a message box shows what could not be written.
int ShowCommandLineText(const CommandLineOutcome& outcome) {
  std::string unseen;
  if (!TextOutput(STD_OUTPUT_HANDLE).Write(outcome.out)) unseen += outcome.out;
  if (!TextOutput(STD_ERROR_HANDLE).Write(outcome.err)) unseen += outcome.err;
  if (!unseen.empty()) {
    MessageBoxA(nullptr, unseen.c_str(), "Velquor Location Optimizer",
                MB_OK | (outcome.exitCode == 0 ? MB_ICONINFORMATION : MB_ICONERROR));
  }
  return outcome.exitCode;
}

}  // namespace vq
