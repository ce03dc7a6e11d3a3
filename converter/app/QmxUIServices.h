// The one seam through which the converter asks its user anything: message boxes and the file
// choosers. The program uses the Qt dialogs behind it; tests put a script in its place.
#pragma once

#include <QFileDialog>
#include <string>

#include "win/types.h"

// Message-box styles and answers with their Win32 values.
#ifndef MB_OK
#define MB_OK 0x00000000
#define MB_ICONEXCLAMATION 0x00000030
#define IDOK 1
#endif

class IQmxUIServices {
 public:
  virtual ~IQmxUIServices() = default;
  // Returns IDOK.
  virtual int MessageBox(const std::string& text, const std::string& caption, UINT style) = 0;
  // The chosen path, or empty when the user cancelled. filter is a Qt name filter whose labels
  // are shown as they stand; a name typed without an extension gets defaultSuffix.
  virtual std::string OpenFileName(const std::string& title, const std::string& filter,
                                   const std::string& defaultSuffix) = 0;
  virtual std::string SaveFileName(const std::string& title, const std::string& filter,
                                   const std::string& defaultSuffix) = 0;
};

// How the Qt file dialogs are set up: open or save, the default suffix, labels as they stand.
void ConfigureFileDialog(QFileDialog& dialog, QFileDialog::AcceptMode mode, const std::string& defaultSuffix);

// The services in use (the Qt dialogs unless a test has set its own).
IQmxUIServices& QmxUIServices();
// Null puts the Qt dialogs back. The caller keeps ownership.
void QmxSetUIServices(IQmxUIServices* services);
