/*
 * Opens a log file for reading on Windows and reads it at explicit offsets, so a read never
 * depends on a file position left by an earlier one. Size and modification time are queried from
 * the handle on each call because the file may still be growing. Every system failure is turned
 * into a LogReadError carrying the system's message text, or "system error" and the code when no
 * text is available; ModifiedLocalTime alone answers failure with an empty result.
 */
#include "trace/log/SharedLogFile.h"

#include <windows.h>

#include <string>

#include "platform/IoError.h"
#include "platform/PlainFile.h"

namespace vq::trace {
namespace {

std::string SystemReason(DWORD code) {
  char* text = nullptr;
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address in
  // `text`, hence the pointer-to-pointer cast.
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason = length > 0 && text != nullptr ? std::string(text, length) : std::string();
  // A buffer allocated by FormatMessageA must be released with LocalFree.
  if (text != nullptr) LocalFree(text);
  // System messages end with a period and a line break; trimming them lets the reason sit inside a
  // longer sentence.
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                             reason.back() == '.' || reason.back() == ' ')) {
    reason.pop_back();
  }
  // For example, an unknown code 1234 with no message text gives "system error 1234".
  return reason.empty() ? "system error " + std::to_string(code) : reason;
}

HANDLE AsHandle(std::intptr_t handle) {
  return reinterpret_cast<HANDLE>(handle);
}

}  // namespace

// Shared for reading, writing and deleting: the measuring program opens the log for writing
// every second, and a reader that did not share writing would make that open fail.
SharedLogFile SharedLogFile::Open(const std::string& path) {
  // FILE_FLAG_SEQUENTIAL_SCAN only hints to the cache that the file is read front to back;
  // OPEN_EXISTING fails rather than creating a missing log.
  const HANDLE file = CreateFileA(
      path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw LogReadError(SystemReason(GetLastError()));
  return SharedLogFile(reinterpret_cast<std::intptr_t>(file));
}

SharedLogFile SharedLogFile::OpenPlain(const std::string& path) {
  try {
    // OpenPlainFile returns an integer handle, so LongToHandle turns it back into a HANDLE before
    // it is stored as an integer again.
    return SharedLogFile(reinterpret_cast<std::intptr_t>(
        LongToHandle(OpenPlainFile(path, PlainFileUse::SharedRead))));
  } catch (const EInOutError& error) {
    // The same error code may mean "not a regular file" from OpenPlainFile itself, which has no
    // system message, so it is checked first.
    const int code = error.ErrorCode();
    throw LogReadError(code == NotPlainFileCode ? "not a regular file"
                                                : SystemReason(static_cast<DWORD>(code)));
  }
}

SharedLogFile::~SharedLogFile() {
  // A moved-from object holds INVALID_HANDLE_VALUE and closes nothing.
  if (AsHandle(handle_) != INVALID_HANDLE_VALUE) CloseHandle(AsHandle(handle_));
}

SharedLogFile::SharedLogFile(SharedLogFile&& other) noexcept : handle_(other.handle_) {
  // Marks the source so its destructor skips CloseHandle and the handle is closed once.
  other.handle_ = reinterpret_cast<std::intptr_t>(INVALID_HANDLE_VALUE);
}

std::size_t SharedLogFile::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) {
  // On a handle not opened for overlapped use, OVERLAPPED only supplies the offset and the read
  // still completes before ReadFile returns.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  // The 64-bit offset is split in two halves: offset 0x100000010 gives Offset 0x10 and OffsetHigh
  // 1.
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  // ReadFile takes a 32-bit count, so a request is capped at 0x40000000 bytes and the caller gets
  // back fewer than asked.
  const DWORD want = size > 0x40000000u ? 0x40000000u : static_cast<DWORD>(size);
  DWORD got = 0;
  if (!ReadFile(AsHandle(handle_), buffer, want, &got, &at)) {
    const DWORD code = GetLastError();
    // Reading at or past the end reports this code, which is returned as 0 bytes read, the same
    // answer as the POSIX version gives.
    if (code == ERROR_HANDLE_EOF) return 0;
    throw LogReadError(SystemReason(code));
  }
  return got;
}

std::uint64_t SharedLogFile::Size() {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(AsHandle(handle_), &size)) throw LogReadError(SystemReason(GetLastError()));
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::optional<LocalSeconds> SharedLogFile::ModifiedLocalTime() {
  FILETIME written{};
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  // Any of the three steps failing gives no time; a null time zone argument means the current
  // local zone.
  if (!GetFileTime(AsHandle(handle_), nullptr, nullptr, &written) ||
      !FileTimeToSystemTime(&written, &utc) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    return std::nullopt;
  }
  // SYSTEMTIME fields are already civil numbers, so unlike tm they need no shifting.
  return LocalSecondsFromCivil(
      {local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute, local.wSecond});
}

}  // namespace vq::trace
