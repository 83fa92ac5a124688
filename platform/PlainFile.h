#pragma once

#include <string>

namespace vq {

// What a plain file is opened for: appending lines (created when missing), or reading while
// others append to it and may delete it.
enum class PlainFileUse { Append, SharedRead };

// Opens the regular file at `path`. A link in the file's place is never followed and whatever
// else stands there (a pipe, a device, a folder) is never waited on: a log written to or read
// from one of them would hang the program or land in another file. Returns the system's
// handle (a descriptor; on Windows a HANDLE in its 32 significant bits, INVALID_HANDLE_VALUE
// never). Throws EInOutError: with the system's code, or NotPlainFileCode where something
// other than a regular file stands at `path`.
int OpenPlainFile(const std::string& path, PlainFileUse use);

// The error code for "not a regular file"; IoErrorMessage says "Not a plain file".
extern const int NotPlainFileCode;

void ClosePlainFile(int handle) noexcept;

}  // namespace vq
