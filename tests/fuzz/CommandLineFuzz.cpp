// The measuring program's command line over any arguments (NUL-separated in the input), read
// with Qt's parser (Linux) or by hand (Windows): no crash, and an outcome that either opens
// the window with options, or prints help, the version or an error and ends with the matching
// exit code.

#ifdef VQ_QT_COMMAND_LINE
#include <QtGlobal>
#endif
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/CommandLine.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

#ifdef VQ_QT_COMMAND_LINE
void QuietMessages(QtMsgType, const QMessageLogContext&, const QString&) {}
#endif

}  // namespace

#ifdef VQ_QT_COMMAND_LINE
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qInstallMessageHandler(QuietMessages);
  return 0;
}
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args{std::string(vq::kProgramName)};
  args.emplace_back();
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\0') {
      args.emplace_back();
    } else {
      args.back() += static_cast<char>(data[i]);
    }
  }
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  const vq::CommandLineOutcome outcome =
      vq::ReadCommandLine(static_cast<int>(args.size()), argv.data());
  if (outcome.options) {
    Check(outcome.exitCode == 0 && outcome.out.empty() && outcome.err.empty());
  } else if (outcome.exitCode == 0) {
    Check(!outcome.out.empty() && outcome.err.empty());
  } else {
    Check(outcome.exitCode == vq::kUsageExitCode && outcome.out.empty() && !outcome.err.empty());
  }
  return 0;
}
