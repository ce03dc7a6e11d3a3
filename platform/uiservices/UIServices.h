// The one seam through which a program asks its user anything: message boxes, confirmations,
// file and folder choosers, and opening a web page. The programs use Qt's dialogs behind it
// (QtUIServices.h); tests put a script in its place.
#pragma once

#include <string>

#include "win/types.h"
#include "win/winuser.h"

// What a file chooser starts with.
struct UIFileRequest {
  bool save = false;
  std::string title;
  std::string initial;  // the folder or file it starts at
  std::string filter;   // a Qt name filter
  // Given to a name typed without an extension (empty: none).
  std::string defaultSuffix;
  // The labels carry their own patterns ("DXF 形式（*.dxf)"): the kit must not add them again.
  bool labelsAsWritten = false;
};

class IUIServices {
 public:
  virtual ~IUIServices() = default;
  // Returns IDOK, IDCANCEL, IDYES or IDNO as the style allows.
  virtual int MessageBox(const std::string& text, const std::string& caption, UINT style) = 0;
  // A confirmation with a do-not-show-again box. A notice offers OK only. Returns true when
  // accepted; dontShowAgain tells whether the box was ticked.
  virtual bool Confirm(const std::string& text, bool notice, bool& dontShowAgain) = 0;
  // The chosen path, or empty when the user cancelled.
  virtual std::string ChooseFile(const UIFileRequest& request) = 0;
  virtual std::string BrowseFolder(const std::string& title, const std::string& initial) = 0;
  virtual bool OpenURL(const std::string& url) = 0;

  // A chooser with the kit's own labels and no default extension.
  std::string OpenFileName(const std::string& title, const std::string& initial, const std::string& filter) {
    return ChooseFile(Request(false, title, initial, filter));
  }
  std::string SaveFileName(const std::string& title, const std::string& initial, const std::string& filter) {
    return ChooseFile(Request(true, title, initial, filter));
  }

 private:
  static UIFileRequest Request(bool save, const std::string& title, const std::string& initial,
                               const std::string& filter) {
    UIFileRequest request;
    request.save = save;
    request.title = title;
    request.initial = initial;
    request.filter = filter;
    return request;
  }
};

// The services in use: Qt's dialogs unless a program or a test has set its own.
IUIServices& UIServices();
// Null puts Qt's dialogs back. The caller keeps ownership.
void SetUIServices(IUIServices* services);
