/*
 * Turns an I/O error code into message text: a handful of codes get fixed wording, every other
 * code shows its number, and the exception keeps the code beside that message.
 */
#include "platform/IoError.h"

#include <windows.h>

namespace vq {

std::string IoErrorMessage(int code) {
  switch (code) {
    case 2:
      return "File not found";
    case 3:
      return "Invalid filename";
    case 4:
      return "Too many open files";
    case 5:
      return "File access denied";
    case ERROR_BAD_FILE_TYPE:  // a link or a device in the file's place (see OpenPlainFile)
      return "Not a plain file";
    case 100:
      return "Read beyond end of file";
    case 101:
      return "Disk full";
    case 106:
      return "Invalid numeric input";
    default:
      // For example, code 7 has no entry and becomes "I/O error 7".
      return "I/O error " + std::to_string(code);
  }
}

EInOutError::EInOutError(int code) : std::runtime_error(IoErrorMessage(code)), code_(code) {}

}  // namespace vq
