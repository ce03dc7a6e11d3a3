// The UI services with Qt's own dialogs.
#pragma once

#include "velmUIServices.h"

class QTranslator;

class velmQtUIServices : public IvelmUIServices {
 public:
  int MessageBox(const std::string& text, const std::string& caption, UINT style) override;
  bool Confirm(const std::string& text, bool notice, bool& dontShowAgain) override;
  std::string OpenFileName(const std::string& title, const std::string& initial,
                           const std::string& filter) override;
  std::string SaveFileName(const std::string& title, const std::string& initial,
                           const std::string& filter) override;
  std::string BrowseFolder(const std::string& title, const std::string& initial) override;
  bool OpenURL(const std::string& url) override;

  // The kit's own dialogs (files, folders, colours) speak Japanese with the rest of the program
  // where the kit's Japanese texts are installed (null where they are not: they stay English).
  // The translator belongs to the application.
  static QTranslator* InstallKitTranslation();
};
