// The settings sheet's device page: the video capture source, the sound capture device and its
// level, the offscreen resolution, the mipmap switch and the export frame rate, read from and
// written to velmora.ini. The program takes them up at its next start.
#pragma once

#include <QWidget>

class CDShowCaptureCamera;
class CQelSoundCaptureManager;
class QCheckBox;
class QComboBox;
class QSlider;

class CvelmPropPage_Device : public QWidget {
 public:
  enum {
    IDD = 114,
    IDC_OFFSCREEN = 1064,
    IDC_MIPMAP = 1065,
    IDC_VIDEO_CAPTURE = 1068,
    IDC_EXPORT_FPS = 1069,
    IDC_SOUND_CAPTURE = 1070,
    IDC_SOUND_LEVEL = 1084,
  };

  // The capture devices come from the output view's engine when there is one.
  explicit CvelmPropPage_Device(QWidget* parent = nullptr);

  // Where the page lists the devices from (null: none of that kind).
  void SetCaptureSources(CDShowCaptureCamera* camera, CQelSoundCaptureManager* sound);
  const char* Caption() const { return "設定"; }

  // Fills the controls from the settings; runs when the page is first shown.
  void OnInitDialog();
  // Writes the controls' values to the settings; false when the settings file could not be
  // written (already reported).
  bool OnOK();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  CDShowCaptureCamera* m_pCamera = nullptr;
  CQelSoundCaptureManager* m_pSoundCapture = nullptr;
  bool m_bInitialized = false;
  QComboBox* m_pVideoCapture = nullptr;
  QComboBox* m_pSoundCaptureList = nullptr;
  QSlider* m_pSoundLevel = nullptr;
  QComboBox* m_pOffscreen = nullptr;
  QCheckBox* m_pMipmap = nullptr;
  QComboBox* m_pExportFps = nullptr;
};
