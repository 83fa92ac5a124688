#include "platform/PlainFile.h"

#include <windows.h>

#include "platform/IoError.h"

namespace vq {

const int NotPlainFileCode = ERROR_BAD_FILE_TYPE;

int OpenPlainFile(const std::string& path, PlainFileUse use) {
  const bool append = use == PlainFileUse::Append;
  // The appender lets others read the log while it is open, never write it; a reader shares
  // everything, so that the appender's own open never fails while the log is read.
  const DWORD access = append ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
  const DWORD share =
      append ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // A reparse point (a symbolic link, a junction) is opened as itself, never followed.
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT |
                      (append ? 0 : FILE_FLAG_SEQUENTIAL_SCAN);
  const HANDLE file = CreateFileA(path.c_str(), access, share, nullptr,
                                  append ? OPEN_ALWAYS : OPEN_EXISTING, flags, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw EInOutError(static_cast<int>(GetLastError()));
  BY_HANDLE_FILE_INFORMATION info{};
  int error = 0;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    error = NotPlainFileCode;
  } else if (!GetFileInformationByHandle(file, &info)) {
    error = static_cast<int>(GetLastError());
  } else if ((info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT |
                                       FILE_ATTRIBUTE_DEVICE)) != 0) {
    error = NotPlainFileCode;
  }
  if (error != 0) {
    CloseHandle(file);
    throw EInOutError(error);
  }
  return HandleToLong(file);
}

void ClosePlainFile(int handle) noexcept {
  if (handle != -1) CloseHandle(LongToHandle(handle));
}

}  // namespace vq
