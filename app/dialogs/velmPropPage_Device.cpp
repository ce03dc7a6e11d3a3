/*
 * Lays out the device page of the settings sheet and moves its values between the controls and
 * velmSettings. The constructor only builds the controls. SetCaptureSources has to come before the
 * page is first shown, because the first showEvent runs OnInitDialog once: it lists the camera's
 * devices and the sound manager's adapters and selects the stored ones. OnOK, called by the sheet,
 * writes each setting back and returns false after showing the failure if any write failed.
 */
#include "velmPropPage_Device.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSlider>

#include "DShowCaptureCamera.h"
#include "QelRenderEngine.h"
#include "QelSoundCaptureManager.h"
#include "velmDialogLayout.h"
#include "velmFileReport.h"
#include "velmSettings.h"
#include "velmStringTable.h"

namespace {

// UTF-8 conversions between the settings' strings and Qt's.
QString Q(const char* text) { return QString::fromUtf8(text); }
std::string S(const QString& text) { return text.toUtf8().toStdString(); }

QComboBox* DropDown(QWidget* parent, int id, int x, int y, int width, std::initializer_list<const char*> items) {
  // A drop-down list's height in the resource is that of its open list; the closed box is 12.
  auto* list = velmCreateControl<QComboBox>(parent, id, x, y, width, 12);
  for (const char* item : items) list->addItem(Q(item));
  return list;
}

// A two-line label that wraps before its last word rather than inside it (Japanese text may
// otherwise break between any two characters).
void BreakBefore(QWidget* widget, const char* lastWord) {
  // Only pass velmCreateLabel's result here, which is a QLabel.
  auto* label = static_cast<QLabel*>(widget);
  const QString text = label->text();
  const QString tail = Q(lastWord);
  // The label is left as it is when its text does not end in lastWord or already fits on one line
  // of the label's width.
  if (!text.endsWith(tail) || label->fontMetrics().horizontalAdvance(text) <= label->width()) return;
  label->setTextFormat(Qt::RichText);
  // Rich text is needed for the <br>; escaping keeps any '<' or '&' in the text literal.
  label->setText(text.left(text.size() - tail.size()).toHtmlEscaped() + "<br>" + tail.toHtmlEscaped());
}

}  // namespace

CvelmPropPage_Device::CvelmPropPage_Device(QWidget* parent) : QWidget(parent) {
  setFont(velmDialogFont());
  // The page asks for at least its laid-out area, 210 x 205 dialog units, so the sheet's tab is
  // not smaller.
  setMinimumSize(velmDialogRect(0, 0, 210, 205).size());
  velmCreateLabel(this, "ﾋﾞﾃﾞｵｷｬﾌﾟﾁｬﾃﾞﾊﾞｲｽ", 4, 8, 68, 14);
  m_pVideoCapture = DropDown(this, IDC_VIDEO_CAPTURE, 73, 5, 127, {});
  // The hint runs to four lines in the fonts here, so its box reaches further down.
  velmCreateGroup(this, "ﾋﾝﾄ", 4, 23, 196, 54);
  velmCreateLabel(this,
                  "「ﾌｧｲﾅﾙﾐｷｻｰの出力」を選択しますと、ﾊｰﾄﾞｳｪｱの性能により負荷が増大します。ｽｸﾘｰﾝ設定の"
                  "「内部ﾚﾝﾀﾞﾘﾝｸﾞの解像度」を「低解像度」にすることをお奨めします。",
                  10, 35, 186, 40);
  velmCreateLabel(this, "ｻｳﾝﾄﾞｷｬﾌﾟﾁｬﾃﾞﾊﾞｲｽ", 4, 84, 68, 10);
  m_pSoundCaptureList = DropDown(this, IDC_SOUND_CAPTURE, 73, 82, 127, {});
  velmCreateLabel(this, "ｷｬﾌﾟﾁｬﾚﾍﾞﾙ", 29, 102, 43, 10);
  m_pSoundLevel = velmCreateControl<QSlider>(this, IDC_SOUND_LEVEL, 73, 99, 127, 14);
  m_pSoundLevel->setOrientation(Qt::Horizontal);
  // The slider stays disabled unless OnInitDialog finds a sound adapter.
  m_pSoundLevel->setEnabled(false);
  velmCreateLabel(this, "低", 76, 114, 10, 10);
  velmCreateLabel(this, "高", 192, 114, 10, 10);
  BreakBefore(velmCreateLabel(this, "内部ﾚﾝﾀﾞﾘﾝｸﾞの解像度", 4, 137, 68, 20), "解像度");
  m_pOffscreen = DropDown(this, IDC_OFFSCREEN, 73, 139, 127, {"低解像度", "高解像度"});
  m_pMipmap = velmCreateControl<QCheckBox>(this, IDC_MIPMAP, 73, 157, 127, 10);
  m_pMipmap->setText(Q("ﾐｯﾌﾟﾏｯﾌﾟを有効にする"));
  BreakBefore(velmCreateLabel(this, "ｴｸｽﾎﾟｰﾄﾑｰﾋﾞｰのﾌﾚｰﾑﾚｰﾄ", 4, 184, 68, 20), "ﾌﾚｰﾑﾚｰﾄ");
  m_pExportFps = DropDown(this, IDC_EXPORT_FPS, 73, 185, 127, {"24FPS", "30FPS", "60FPS"});
}

void CvelmPropPage_Device::SetCaptureSources(CDShowCaptureCamera* camera, CQelSoundCaptureManager* sound) {
  m_pCamera = camera;
  m_pSoundCapture = sound;
}

void CvelmPropPage_Device::showEvent(QShowEvent* event) {
  // Only the first show reads the settings; later shows keep what the operator has changed.
  if (!m_bInitialized) OnInitDialog();
  QWidget::showEvent(event);
}

void CvelmPropPage_Device::OnInitDialog() {
  // Set before the settings check, so a missing settings object is not looked for again on later
  // shows.
  m_bInitialized = true;
  velmSettings* settings = velmGetSettings();
  if (!settings) return;

  m_pVideoCapture->clear();
  // The list order is fixed: 0 none, 1 the final mixer, 2 + i device i. OnOK maps indexes 0 and 1
  // to "none" and "final" and stores any other entry by its name.
  m_pVideoCapture->addItem(Q("使用しない"));
  m_pVideoCapture->addItem(Q("ファイナルミキサーの出力"));
  const int devices = m_pCamera ? m_pCamera->GetCaptureDeviceNum() : 0;
  for (int i = 0; i < devices; ++i) m_pVideoCapture->addItem(Q(m_pCamera->QueryCaptureDevice(i)));
  const std::string video = settings->GetSettingString("Device", "VideoCapture", "").str();
  int selected = 0;
  if (video == "final") {
    selected = 1;
  } else if (video != "none") {
    // A stored name that no listed device has, or an empty setting, leaves index 0, "none".
    for (int i = 0; i < devices; ++i)
      if (video == m_pCamera->QueryCaptureDevice(i)) {
        selected = 2 + i;
        break;
      }
  }
  m_pVideoCapture->setCurrentIndex(selected);

  m_pSoundCaptureList->clear();
  CArray<CQelSoundCaptureManager_SoundAdapter*> adapters;
  if (m_pSoundCapture) m_pSoundCapture->GetEnumAdapter(adapters);
  if (adapters.GetSize() == 0) {
    // With no adapters the list stays empty, so its current index is -1 and OnOK leaves the stored
    // sound settings as they are.
    m_pSoundCaptureList->setEnabled(false);
  } else {
    const std::string stored = settings->GetSettingString("Device", "SoundCapture", "").str();
    int chosen = -1;
    for (int i = 0; i < adapters.GetSize(); ++i) {
      m_pSoundCaptureList->addItem(Q(adapters[i]->m_strDescription));
      // The first adapter with the stored description wins; if none matches, the first adapter is
      // selected.
      if (chosen < 0 && adapters[i]->m_strDescription.str() == stored) chosen = i;
    }
    m_pSoundCaptureList->setCurrentIndex(chosen < 0 ? 0 : chosen);
    m_pSoundLevel->setEnabled(true);
    m_pSoundLevel->setRange(0, 100);
    // The level is on a 0 to 100 scale, with 50 when nothing is stored.
    m_pSoundLevel->setValue(settings->GetSettingInt("Device", "SoundLevel", 50));
    m_pSoundLevel->update();
  }

  // An index the list does not offer (2, 1024 pixels, is set in the file only) shows no selection.
  m_pOffscreen->setCurrentIndex(settings->GetSettingInt("DirectX", "OffscreenSize", 0));
  m_pMipmap->setChecked(settings->GetSettingInt("DirectX", "Mipmap", 0) != 0);
  // The stored fps is the list index: 0 is 24, 1 is 30, 2 is 60.
  m_pExportFps->setCurrentIndex(settings->GetSettingInt("Export", "fps", 0));
}

bool CvelmPropPage_Device::OnOK() {
  velmSettings* settings = velmGetSettings();
  // A page never shown holds no loaded values, and writing them would overwrite the settings, so
  // nothing is written and true lets the sheet accept.
  if (!settings || !m_bInitialized) return true;
  const int video = m_pVideoCapture->currentIndex();
  // Devices are stored by their listed name, so a stored choice is found again only while the
  // device lists under the same name.
  const std::string device = video == 0 ? "none" : video == 1 ? "final" : S(m_pVideoCapture->currentText());
  // Each later write is combined with &=, so every setting is still attempted after a failure, and
  // stored ends false if any write failed.
  bool stored = settings->SetSettingString("Device", "VideoCapture", device.c_str());
  if (m_pSoundCaptureList->currentIndex() >= 0) {
    stored &= settings->SetSettingString("Device", "SoundCapture", S(m_pSoundCaptureList->currentText()).c_str());
    stored &= settings->SetSettingInt("Device", "SoundLevel", m_pSoundLevel->value());
  }
  // Without a selection the stored size stays: the list cannot show 1024 pixels, and writing
  // -1 would throw that setting away.
  if (m_pOffscreen->currentIndex() >= 0)
    stored &= settings->SetSettingInt("DirectX", "OffscreenSize", m_pOffscreen->currentIndex());
  stored &= settings->SetSettingInt("DirectX", "Mipmap", m_pMipmap->isChecked() ? 1 : 0);
  stored &= settings->SetSettingInt("Export", "fps", m_pExportFps->currentIndex());
  // The operator asked for these to be kept: a failure is shown, not only logged.
  if (!stored)
    velmReportFileFailure(IDS_SETTINGS_STORE_FAILED, "Can not store the settings", settings->GetSettingsPath(),
                          settings->GetSettingsError());
  return stored;
}
