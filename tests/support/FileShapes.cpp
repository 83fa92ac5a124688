/*
 * Lists the four shapes other than a plain file that tests put where a log should be, and creates
 * any one of them on disk; each shape takes one filesystem call, and a failure throws.
 */
#include "tests/support/FileShapes.h"

#include <sys/stat.h>

#include <stdexcept>
#include <system_error>

namespace vq::test {

std::vector<FileShapeCase> NonPlainFileShapes() {
  return {{"a named pipe", FileShape::Fifo},
          {"a link to /dev/zero", FileShape::LinkToDevZero},
          {"a folder", FileShape::Folder},
          {"a link to another file", FileShape::LinkToFile}};
}

void PlaceFileShape(FileShape shape, const std::filesystem::path& path,
                    const std::filesystem::path& linkTarget) {
  switch (shape) {
    case FileShape::Fifo:
      // Only creates the pipe without opening it, so placing it never blocks; errno is read right
      // after the failing call.
      if (::mkfifo(path.c_str(), 0666) != 0) {
        throw std::system_error(errno, std::generic_category(), "mkfifo " + path.string());
      }
      return;
    case FileShape::LinkToDevZero:
      std::filesystem::create_symlink("/dev/zero", path);
      return;
    case FileShape::Folder:
      std::filesystem::create_directory(path);
      return;
    case FileShape::LinkToFile:
      std::filesystem::create_symlink(linkTarget, path);
      return;
  }
}

}  // namespace vq::test
