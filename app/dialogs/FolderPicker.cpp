/*
 * Lets the user pick a folder through the UI services, starting from the initial folder, and
 * shortens long paths for a status line.
 */
#include "FolderPicker.h"

#include "velmUIServices.h"
#include "win/cp932.h"

CFolderPicker::CFolderPicker(const char* initialFolder, UINT flags, QWidget* owner)
    : m_strInitialFolder(initialFolder), m_uFlags(flags), m_pOwner(owner) {}

const char* CFolderPicker::Title() { return "ﾌｫﾙﾀﾞを選択してください。"; }

int CFolderPicker::DoModal() {
  m_strFolderPath = m_strInitialFolder;
  const std::string chosen = velmUIServices().BrowseFolder(Title(), m_strInitialFolder.str());
  // An empty answer counts as cancel, and the path stays the initial folder.
  if (chosen.empty()) return IDCANCEL;
  m_strFolderPath = chosen;
  return IDOK;
}

std::string CFolderPicker::ShortenPath(const std::string& path) {
  // Lengths are counted in CP932. A longer path keeps its longest fitting prefix, followed by
  // "...".
  if (win::Cp932Length(path) <= kStatusLength) return path;
  return path.substr(0, win::Cp932FittingPrefix(path, kStatusLength)) + "...";
}
