#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vq::test {

// What may stand where a log file should be, other than the file itself.
enum class FileShape {
  Fifo,           // a named pipe nobody reads: opening it for writing would wait
  LinkToDevZero,  // a link to an endless device: reading it would never end
  Folder,
  LinkToFile,  // a link to another file (the analytics log, say)
};

struct FileShapeCase {
  const char* what;
  FileShape shape;
};
// Every shape, for tables of cases.
std::vector<FileShapeCase> NonPlainFileShapes();

// Puts `shape` at `path`, which must not exist; `linkTarget` is what LinkToFile points to.
void PlaceFileShape(FileShape shape, const std::filesystem::path& path,
                    const std::filesystem::path& linkTarget);

}  // namespace vq::test
