#include "platform/PlainFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/IoError.h"

namespace vq {

// What the system itself answers for a pipe without a reader opened without waiting.
const int NotPlainFileCode = ENXIO;

int OpenPlainFile(const std::string& path, PlainFileUse use) {
  const int access = use == PlainFileUse::Append ? O_WRONLY | O_APPEND | O_CREAT : O_RDONLY;
  const int fd = ::open(path.c_str(), access | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
  if (fd < 0) {
    // With O_NOFOLLOW, a link as the last component is ELOOP.
    const int error = errno;
    throw EInOutError(error == ELOOP ? NotPlainFileCode : error);
  }
  struct stat status {};
  int error = 0;
  if (::fstat(fd, &status) != 0) {
    error = errno;
  } else if (S_ISDIR(status.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(status.st_mode)) {
    error = NotPlainFileCode;
  } else if (const int flags = ::fcntl(fd, F_GETFL);
             flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    error = errno;
  }
  if (error != 0) {
    ::close(fd);
    throw EInOutError(error);
  }
  return fd;
}

void ClosePlainFile(int handle) noexcept {
  if (handle >= 0) ::close(handle);
}

}  // namespace vq
