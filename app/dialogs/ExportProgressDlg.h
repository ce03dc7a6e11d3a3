// The movie export's progress dialog: the output file, a bar following the export's clock over
// the take's length, and Cancel. While it runs modally it keeps the engine's idle work going,
// since the program's own loop waits for it.
#pragma once

#include <QDialog>
#include <QTimer>
#include <functional>

#include "mfc/cstring.h"

class QLabel;
class velmScreenView;
class QProgressBar;

class CExportProgressDlg : public QDialog {
 public:
  enum { IDD = 103, IDC_PROGRESS = 1005, IDC_FILE = 1006 };

  // The bar follows view's clock, and the Flash pictures its frames ask for are painted meanwhile.
  explicit CExportProgressDlg(QWidget* parent = nullptr, velmScreenView* view = nullptr);

  void SetFileName(const char* path) { m_strFileName = path; }
  // The take's length in hundredths of a second.
  void SetTakeLength(int length) { m_iTakeLength = length; }
  // Called by Cancel before the dialog closes: it stops the export at its next frame.
  void SetCancelHandler(std::function<void()> handler) { m_onCancel = std::move(handler); }

  void OnInitDialog();
  void OnTimer();
  void OnCancel();
  void reject() override { OnCancel(); }

  int GetShift() const { return m_iShift; }
  QProgressBar* GetProgressBar() const { return m_pProgress; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  CString m_strFileName;
  int m_iTakeLength = 0;
  int m_iShift = 0;
  velmScreenView* m_pView = nullptr;
  bool m_bInitialized = false;
  QLabel* m_pFileName = nullptr;
  QProgressBar* m_pProgress = nullptr;
  QTimer m_timer;
  std::function<void()> m_onCancel;
};
