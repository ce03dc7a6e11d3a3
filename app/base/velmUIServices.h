// The one seam through which the program asks its user anything: message boxes, confirmations,
// file and folder choosers, and opening a web page. The program uses the Qt dialogs behind it;
// tests put a script in its place.
#pragma once

#include <string>

#include "win/types.h"

// Message-box styles and answers with their Win32 values.
#define MB_OK 0x00000000
#define MB_OKCANCEL 0x00000001
#define MB_YESNOCANCEL 0x00000003
#define MB_YESNO 0x00000004
#define MB_ICONHAND 0x00000010
#define MB_ICONQUESTION 0x00000020
#define MB_ICONEXCLAMATION 0x00000030
#define MB_ICONINFORMATION 0x00000040
#define MB_SYSTEMMODAL 0x00001000
#define IDOK 1
#define IDCANCEL 2
#define IDYES 6
#define IDNO 7

class IvelmUIServices {
 public:
  virtual ~IvelmUIServices() = default;
  // Returns IDOK, IDCANCEL, IDYES or IDNO as the style allows.
  virtual int MessageBox(const std::string& text, const std::string& caption, UINT style) = 0;
  // A confirmation with a do-not-show-again box. A notice offers OK only. Returns true when
  // accepted; dontShowAgain tells whether the box was ticked.
  virtual bool Confirm(const std::string& text, bool notice, bool& dontShowAgain) = 0;
  // The chosen path, or empty when the user cancelled. filter is a Qt name filter.
  virtual std::string OpenFileName(const std::string& title, const std::string& initial,
                                   const std::string& filter) = 0;
  virtual std::string SaveFileName(const std::string& title, const std::string& initial,
                                   const std::string& filter) = 0;
  virtual std::string BrowseFolder(const std::string& title, const std::string& initial) = 0;
  virtual bool OpenURL(const std::string& url) = 0;
};

// The services in use (the Qt dialogs unless a test has set its own).
IvelmUIServices& velmUIServices();
// Null puts the Qt dialogs back. The caller keeps ownership.
void velmSetUIServices(IvelmUIServices* services);

// The confirmation named key (a key of the settings section WARNING) with the text of the string
// id: skipped as accepted when the key holds any text; ticking the box and accepting writes "No"
// to the key. A notice has its Cancel disabled.
bool velmConfirm(const char* key, UINT textId, bool notice);
