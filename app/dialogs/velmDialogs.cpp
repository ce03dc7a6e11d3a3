#include "velmDialogs.h"

#include "TakeData.h"
#include "AboutDlg.h"
#include "ScreenSizeDlg.h"
#include "SoundTrackDlg.h"
#include "TakeInfoDlg.h"
#include "velmConfigPropertySheet.h"
#include "QelRenderEngine.h"
#include "d3d8/d3d8.h"
#include "velmPropPage_Device.h"
#include "velmScreenView.h"
#include "velmStringTable.h"

namespace {

// The take's sound-track fields as the dialog sees them.
class TakeSoundTrack : public IvelmSoundTrackTake {
 public:
  explicit TakeSoundTrack(TakeData& take) : m_take(take) {}
  BYTE GetFlags() const override { return m_take.GetFlags(); }
  void SetFlags(BYTE flags) override { m_take.SetFlags(flags); }
  void SetSoundPath(const CString& path) override { m_take.SetSoundReference(path); }
  void SetTrack(int track) override { m_take.SetTrack(track); }
  void SetModified() override { m_take.SetChanged(true); }
  int GetSoundSource(CString& text, int& track) const override { return m_take.GetSoundSource(text, track); }
  CString GetSoundFilePath(BYTE flags, const CString& reference, int track) const override {
    // Resolved by a take of its own, so the file is found as the take will find it.
    TakeData trial;
    trial.SetFlags(flags);
    trial.SetSoundReference(reference);
    trial.SetTrack(track);
    return trial.GetSoundFilePath();
  }

 private:
  TakeData& m_take;
};

}  // namespace

bool velmRunSettingsSheet(QWidget* parent, CQelRenderEngine* engine) {
  CvelmConfigPropertySheet sheet(IDS_SETTINGS_CAPTION, parent, 0);
  if (engine && sheet.GetDevicePage())
    sheet.GetDevicePage()->SetCaptureSources(engine->GetCaptureCameraManager(), engine->GetSoundCaptureManager());
  return sheet.exec() == QDialog::Accepted;
}

bool velmRunScreenSizeDialog(QWidget* parent, int& mode) {
  // The dialog always opens on VGA.
  CScreenSizeDlg dialog(parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  mode = dialog.m_iMode;
  return true;
}

void velmRunAboutBox(QWidget* parent, velmScreenView* view) {
  CAboutDlg::VideoMemoryQuery query;
  if (view)
    query = [view](bool local, ULONGLONG* total, ULONGLONG* free) -> HRESULT {
      // OpenGL reports one figure, the memory of the card itself.
      if (!local || !view->GetDevice()) return E_FAIL;
      return D3D8QueryVideoMemory(view->GetDevice(), total, free);
    };
  CAboutDlg dialog(parent, std::move(query));
  dialog.exec();
}

bool velmRunTakeInfoDialog(QWidget* parent, BYTE& flags) {
  CTakeInfoDlg dialog(parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  // The dialog's two bits become the take's bits 0 and 1; the sound-track bits stay.
  flags = static_cast<BYTE>((flags & ~0x03) | (dialog.m_byFlags & 0x03));
  return true;
}

bool velmRunSoundTrackDialog(QWidget* parent, TakeData* take) {
  if (!take) return false;
  TakeSoundTrack fields(*take);
  CSoundTrackDlg dialog(&fields, parent);
  return dialog.exec() == QDialog::Accepted;
}
