// The folder picker: a folder browser started at an initial folder, titled "ﾌｫﾙﾀﾞを選択してくだ
// さい。", whose status line shows the selected folder shortened. The browser itself comes
// from the UI services.
#pragma once

#include <string>

#include "mfc/cstring.h"
#include "win/types.h"

class QWidget;

class CFolderPicker {
 public:
  static constexpr int kStatusLength = 35;

  CFolderPicker(const char* initialFolder, UINT flags, QWidget* owner = nullptr);

  // IDOK with the chosen folder, IDCANCEL when none was chosen (the initial folder stays the
  // result).
  int DoModal();
  const CString& GetFolderPath() const { return m_strFolderPath; }

  static const char* Title();
  // The status line's text: at most 35 bytes (CP932) of the path followed by "..." when it
  // is longer; a double-byte character is never split.
  static std::string ShortenPath(const std::string& path);

 private:
  CString m_strInitialFolder;
  CString m_strFolderPath;
  UINT m_uFlags = 0;
  QWidget* m_pOwner = nullptr;
};
