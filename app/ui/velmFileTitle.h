// The title a pane shows for a file: its name without the folder.
#pragma once

#include <QString>

inline QString velmFileTitle(const char* path) {
  if (!path || !*path) return QString();
  const QString whole = QString::fromUtf8(path);
  return whole.mid(whole.lastIndexOf('/') + 1);
}
