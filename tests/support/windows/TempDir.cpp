/*
 * Creates a uniquely named temporary folder when constructed and removes it with all its contents
 * when destroyed.
 */
#include "tests/support/TempDir.h"

#include <windows.h>

#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

namespace vq::test {

TempDir::TempDir() {
  static thread_local std::mt19937 random{std::random_device{}()};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  // The name joins the process id and a random number; CreateDirectoryA fails when the name
  // exists, so up to 100 names are tried before throwing.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        base /
        ("vq-test-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(random()));
    if (CreateDirectoryA(candidate.string().c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("could not create a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have made entries read-only; Windows removes no read-only file.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // FILE_ATTRIBUTE_NORMAL clears the read-only attribute. Errors here and in remove_all are
    // ignored, so the destructor never throws.
    SetFileAttributesA(it->path().string().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace vq::test
