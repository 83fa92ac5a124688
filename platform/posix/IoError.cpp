#include "platform/IoError.h"

#include <cerrno>

namespace vq {

std::string IoErrorMessage(int code) {
  switch (code) {
    case ENOENT:
      return "File not found";
    case ENOTDIR:
    case ENAMETOOLONG:
      return "Invalid filename";
    case EACCES:
    case EPERM:
    case EROFS:
    // A folder in the file's place: the system's own word for it would be "access denied".
    case EISDIR:
      return "File access denied";
    // A link, a pipe or a device in the file's place (see OpenPlainFile).
    case ENXIO:
    case ELOOP:
      return "Not a plain file";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    case ENOSPC:
    case EDQUOT:
      return "Disk full";
    default:
      return "I/O error " + std::to_string(code);
  }
}

EInOutError::EInOutError(int code) : std::runtime_error(IoErrorMessage(code)), code_(code) {}

}  // namespace vq
