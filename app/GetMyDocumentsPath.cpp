/*
 * Asks the platform layer for the documents folder and turns a missing answer into an exception.
 */
#include "app/GetMyDocumentsPath.h"

#include <stdexcept>

#include "platform/DocumentsFolder.h"

namespace vq {

std::string GetMyDocumentsPath() {
  const std::optional<std::string> folder = UserDocumentsFolder();
  if (!folder) throw std::runtime_error("Could not determine My Documents path");
  return *folder + PathSeparator;
}

}  // namespace vq
