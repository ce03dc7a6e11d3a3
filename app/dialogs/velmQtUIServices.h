// The program's Qt dialogs behind the UI services: Qt's shared ones, with the program's own
// confirmation dialog and the folder picker's shortened status line.
#pragma once

#include "uiservices/QtUIServices.h"

class velmQtUIServices : public CQtUIServices {
 public:
  bool Confirm(const std::string& text, bool notice, bool& dontShowAgain) override;

 protected:
  std::string FolderStatus(const std::string& path) const override;
};
