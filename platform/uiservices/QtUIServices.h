// The UI services with Qt's own dialogs: the message box with the system's Japanese button
// texts, the kit's file choosers and folder browser, and the desktop's web browser.
#pragma once

#include <QFileDialog>
#include <string>

#include "uiservices/UIServices.h"

class QTranslator;

class CQtUIServices : public IUIServices {
 public:
  int MessageBox(const std::string& text, const std::string& caption, UINT style) override;
  // A plain OK (and Cancel) box without the do-not-show-again box; a program with a dialog of
  // its own for this shows that instead.
  bool Confirm(const std::string& text, bool notice, bool& dontShowAgain) override;
  std::string ChooseFile(const UIFileRequest& request) override;
  std::string BrowseFolder(const std::string& title, const std::string& initial) override;
  bool OpenURL(const std::string& url) override;

  // Sets up a file dialog as the request asks: open or save, the default suffix, the labels.
  static void ConfigureFileDialog(QFileDialog& dialog, const UIFileRequest& request);
  // The kit's own dialogs (files, folders, colours) speak Japanese with the rest of the program
  // where the kit's Japanese texts are installed (null where they are not: they stay English).
  // The translator belongs to the application.
  static QTranslator* InstallKitTranslation();

 protected:
  // The folder browser's status line for the folder at path; empty: the browser has none.
  virtual std::string FolderStatus(const std::string& path) const;
};
