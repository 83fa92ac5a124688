#include "platform/DocumentsFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cstdlib>

namespace vq {

std::optional<std::string> UserDocumentsFolder() {
  // Without a usable HOME every answer would be a guess (Qt falls back to the root folder).
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') return std::nullopt;

  // The XDG user directory from user-dirs.dirs, else $HOME/Documents.
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  if (folder.isEmpty()) return std::nullopt;
  // A fresh account often has no documents folder yet; the log needs one to live in.
  if (!QDir().mkpath(folder)) return std::nullopt;
  return QFile::encodeName(folder).toStdString();
}

}  // namespace vq
