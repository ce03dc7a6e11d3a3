// The about box: the credits movie System/stuffroll.swf playing, the version lines, and how
// much of the local and the non-local video memory is in use.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

#include "win/types.h"

class QLabel;
class QProgressBar;
class velmFlashWidget;

class CAboutDlg : public QDialog {
 public:
  enum {
    IDD = 100,
    IDC_LOCAL_BAR = 1057,
    IDC_NONLOCAL_BAR = 1058,
    IDC_NONLOCAL_TEXT = 1059,
    IDC_LOCAL_TEXT = 1060,
    IDC_FLASH = 1080,
  };

  // The video memory of one kind in bytes; a failure leaves the figures out.
  using VideoMemoryQuery = std::function<HRESULT(bool local, ULONGLONG* total, ULONGLONG* free)>;

  // query: where the figures come from; by default the output view's device, which knows the
  // local video memory only.
  explicit CAboutDlg(QWidget* parent = nullptr, VideoMemoryQuery query = {});
  ~CAboutDlg() override;

  // "TOTAL %dMB   FREE %dMB" and the share in use in percent (0 when the total is unknown).
  static std::string FormatVideoMemory(ULONGLONG total, ULONGLONG free, int& usedPercent);

  velmFlashWidget* GetFlash() const { return m_pFlash; }

 protected:
  void OnInitDialog();

 private:
  VideoMemoryQuery m_query;
  velmFlashWidget* m_pFlash = nullptr;
  QLabel* m_pText[2] = {};
  QProgressBar* m_pBar[2] = {};
};
