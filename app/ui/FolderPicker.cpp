/*
 * A folder chooser that goes through the UI services, and a helper that cuts a path to the status
 * bar's width in CP932 units.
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
  // An empty answer counts as cancel, and m_strFolderPath then keeps the initial folder.
  if (chosen.empty()) return IDCANCEL;
  m_strFolderPath = chosen;
  return IDOK;
}

std::string CFolderPicker::ShortenPath(const std::string& path) {
  if (win::Cp932Length(path) <= kStatusLength) return path;
  std::size_t used = 0;
  std::size_t at = 0;
  while (at < path.size()) {
    std::size_t next = at + 1;
    while (next < path.size() && (static_cast<unsigned char>(path[next]) & 0xC0) == 0x80) ++next;
    used += win::Cp932Length(std::string_view(path).substr(at, next - at));
    if (used > kStatusLength) break;
    at = next;
  }
  // The cut stops before the character that would pass kStatusLength.
  return path.substr(0, at) + "...";
}
