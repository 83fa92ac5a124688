/*
 * Asks the shell for the user's current Documents folder path, giving no value when the call
 * fails.
 */
#include "platform/DocumentsFolder.h"

#include <shlobj.h>
#include <windows.h>

namespace vq {

std::optional<std::string> UserDocumentsFolder() {
  char folder[MAX_PATH + 1] = {};
  if (SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK) {
    return std::nullopt;
  }
  return std::string(folder);
}

}  // namespace vq
