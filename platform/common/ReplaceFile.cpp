#include "platform/ReplaceFile.h"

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

}  // namespace vq
