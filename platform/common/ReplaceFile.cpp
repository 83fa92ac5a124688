#include "platform/ReplaceFile.h"

#include "platform/TemporaryFile.h"

namespace vq {

const char* ReplaceStepName(ReplaceStep step) {
  switch (step) {
    case ReplaceStep::Create:
      return "create";
    case ReplaceStep::Write:
      return "write";
    case ReplaceStep::Close:
      return "close";
    case ReplaceStep::Rename:
      return "rename";
  }
  return "replace";
}

void ReplaceFileAtomically(const std::string& path, std::string_view content) {
  TemporaryFile temporary(path + ".tmp");
  temporary.Write(content);
  // Handing the bytes to the system is enough for a reader on this machine; forcing them to
  // the disk every second would only add disk writes.
  temporary.Close();
  temporary.RenameTo(path);
}

}  // namespace vq
