/*
 * Builds the sound-track dialog over an IvelmSoundTrackTake: three radio choices (line-in, a
 * folder with a track number, a single file), their path edits and browse buttons, and a track
 * edit kept in step with a spin box. OnInitDialog fills the controls from the take's current
 * source. OnOK builds flags, reference and track from the checked choice and has the take resolve
 * them into a file path without changing itself. Only after AcceptSoundFile approves that file
 * does it write the path, track and flags back and mark the take modified. Each refusal returns
 * without accept(), so the dialog stays open; a null take makes OK write nothing.
 */
#include "SoundTrackDlg.h"

#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <filesystem>
#include <string>

#include "FolderPicker.h"
#include "QelSoundCaptureManager.h"
#include "velmDialogLayout.h"
#include "velmFileReport.h"
#include "velmStringTable.h"
#include "velmUIServices.h"
#include "win/inputfile.h"

namespace {

// Both helpers treat CString's bytes as UTF-8, the same way in each direction.
QString Q(const CString& text) { return QString::fromUtf8(text.str().c_str()); }
CString S(const QString& text) { return CString(text.toUtf8().toStdString()); }

// The log caption shared by every refusal this dialog reports.
constexpr const char* kSoundTrackFailure = "Can not use the sound track";

}  // namespace

CSoundTrackDlg::CSoundTrackDlg(IvelmSoundTrackTake* take, QWidget* parent) : QDialog(parent), m_pTake(take) {
  velmSetupDialog(this, "ｻｳﾝﾄﾞﾄﾗｯｸ設定ﾀﾞｲｱﾛｸﾞ", 187, 159);
  velmCreateGroup(this, "ｻｳﾝﾄﾞﾄﾗｯｸ", 7, 4, 173, 128);
  const char* texts[3] = {"音楽は、既存の再生ｱﾌﾟﾘｹｰｼｮﾝまたはﾗｲﾝｲﾝの情報を使用します。",
                          "音楽は、指定ﾌｫﾙﾀﾞのWave形式を再生します。", "音楽は、指定ﾌｧｲﾙを再生します。"};
  // Vertical dialog-unit positions of the three choices; the gaps leave room for the folder and
  // track rows under the second choice and the file row under the third.
  const int tops[3] = {15, 38, 92};
  for (int i = 0; i < 3; ++i) {
    // IDC_LINE_IN + i gives the choices the ids IDC_LINE_IN, IDC_FOLDER and IDC_FILE in turn, so
    // those enum values must stay consecutive.
    m_pChoice[i] = velmCreateControl<velmWrapButton<QRadioButton>>(this, IDC_LINE_IN + i, 13, tops[i], 162, 20);
    m_pChoice[i]->setText(QString::fromUtf8(texts[i]));
  }
  m_pFolder = velmCreateControl<QLineEdit>(this, IDC_FOLDER_PATH, 23, 58, 102, 13);
  QPushButton* folderBrowse = velmCreateButton(this, IDC_FOLDER_BROWSE, "ﾌｫﾙﾀﾞ参照", 128, 58, 46, 13);
  velmCreateLabel(this, "曲目", 23, 76, 20, 10);
  m_pTrack = velmCreateControl<QLineEdit>(this, IDC_TRACK, 45, 74, 22, 13);
  m_pTrack->setValidator(new QIntValidator(0, 99, m_pTrack));
  m_pSpin = velmCreateControl<QSpinBox>(this, IDC_TRACK_SPIN, 67, 74, 11, 13);
  m_pSpin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
  m_pFile = velmCreateControl<QLineEdit>(this, IDC_FILE_PATH, 23, 108, 102, 13);
  QPushButton* fileBrowse = velmCreateButton(this, IDC_FILE_BROWSE, "ﾌｧｲﾙ参照", 128, 108, 46, 13);
  QPushButton* ok = velmCreateButton(this, IDOK, "OK", 75, 138, 50, 14);
  QPushButton* cancel = velmCreateButton(this, IDCANCEL, "ｷｬﾝｾﾙ", 130, 138, 50, 14);
  // The spin is the track edit's buddy: each follows the other.
  connect(m_pSpin, &QSpinBox::valueChanged, this, [this](int value) {
    // The comparison skips rewriting identical text; typing "07" sets the spin to 7, and the
    // changed value rewrites the edit as "7".
    if (m_pTrack->text() != QString::number(value)) m_pTrack->setText(QString::number(value));
  });
  connect(m_pTrack, &QLineEdit::textEdited, this, [this](const QString& text) {
    bool ok = false;
    // Empty text fails toInt and leaves the spin at its last value.
    const int value = text.toInt(&ok);
    if (ok) m_pSpin->setValue(value);
  });
  connect(folderBrowse, &QPushButton::clicked, this, [this] { OnFolderBrowse(); });
  connect(fileBrowse, &QPushButton::clicked, this, [this] { OnFileBrowse(); });
  connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  OnInitDialog();
}

const char* CSoundTrackDlg::FileFilter() { return "ｻｳﾝﾄﾞﾌｧｲﾙ (*.wav)|*.wav|全てのﾌｧｲﾙ (*.*)|*.*||"; }

void CSoundTrackDlg::OnInitDialog() {
  m_pSpin->setRange(1, 99);
  m_pTrack->setMaxLength(2);
  // These defaults (line-in, track 1) stand when the take is null or reports no file or folder
  // source.
  m_pChoice[0]->setChecked(true);
  m_pTrack->setText("1");
  m_pSpin->setValue(1);
  if (!m_pTake) return;
  CString text;
  int track = 0;
  switch (m_pTake->GetSoundSource(text, track)) {
    case 1:
      m_pChoice[2]->setChecked(true);
      m_pFile->setText(Q(text));
      break;
    case 2:
      m_pChoice[1]->setChecked(true);
      m_pFolder->setText(Q(text));
      // The take counts tracks from 0 and the controls from 1, so stored track 4 shows as 5. The
      // explicit setText is needed because track 0 sets the spin to its current value 1, which
      // emits no signal.
      m_pSpin->setValue(track + 1);
      m_pTrack->setText(QString::number(track + 1));
      break;
    default:
      break;
  }
}

void CSoundTrackDlg::OnFolderBrowse() {
  // The picker starts at whatever the folder edit holds; Cancel leaves the edit untouched.
  CFolderPicker picker(S(m_pFolder->text()), 0, this);
  if (picker.DoModal() == IDOK) m_pFolder->setText(Q(picker.GetFolderPath()));
}

void CSoundTrackDlg::OnFileBrowse() {
  // The MFC filter "name|pattern|...||" as Qt's "name;;name".
  const std::string path = velmUIServices().OpenFileName("", S(m_pFile->text()).str(),
                                                         "ｻｳﾝﾄﾞﾌｧｲﾙ (*.wav);;全てのﾌｧｲﾙ (*.*)");
  // An empty path means the file dialog was cancelled.
  if (path.empty()) return;
  std::string chosen = path;
  // The default extension goes on a typed name that has none.
  if (std::filesystem::path(chosen).extension().empty() && !std::filesystem::exists(chosen)) chosen += ".wav";
  m_pFile->setText(QString::fromUtf8(chosen.c_str()));
}

bool CSoundTrackDlg::AcceptSoundFile(const CString& path) {
  std::string refusal;
  if (SUCCEEDED(CQelSoundCaptureManager::IsWaveFile(path, refusal))) return true;
  const win::OpenFailure failure = win::TakeOpenFailure();
  // The open failure counts only if it was recorded for this same path. Then the file could not be
  // opened and the system error is shown; otherwise the file opened but was refused, and
  // IsWaveFile's reason is shown.
  if (failure && failure.path == path.str())
    velmReportFileFailure(IDS_SOUND_FILE_UNREADABLE, kSoundTrackFailure, path, failure.error);
  else
    velmReportFileFailure(IDS_NOT_A_WAVE_FILE, kSoundTrackFailure, path, refusal.c_str());
  return false;
}

void CSoundTrackDlg::OnOK() {
  if (!m_pTake) {
    accept();
    return;
  }
  // Keeps the take-file bits 0 and 1 and clears bits 2 and 3, so at most one sound bit is set
  // below; line-in leaves both clear.
  BYTE flags = static_cast<BYTE>(m_pTake->GetFlags() & 0x03);
  CString reference;
  int track = 0;
  if (m_pChoice[1]->isChecked()) {
    reference = S(m_pFolder->text());
    // Spin value 3 is stored as track 2.
    track = m_pSpin->value() - 1;
    flags |= 0x08;
  } else if (m_pChoice[2]->isChecked()) {
    reference = S(m_pFile->text());
    flags |= 0x04;
  }
  // The choice is tried before the take takes it, so a refused file leaves the take as it was.
  if (flags & 0x0C) {
    const CString path = m_pTake->GetSoundFilePath(flags, reference, track);
    if (path.IsEmpty()) {
      // nothing to open
      const std::string why =
          (flags & 0x08) ? "the folder holds no WAVE file as track " + std::to_string(track + 1) : "no file is named";
      velmReportFileFailure(IDS_SOUND_FILE_UNREADABLE, kSoundTrackFailure, reference, why.c_str());
      return;
    }
    if (!AcceptSoundFile(path)) return;
    // Path and track are written only after the file is accepted, and the flags follow them, so
    // the take never holds a sound bit whose reference was refused.
    m_pTake->SetSoundPath(reference);
    if (flags & 0x08) m_pTake->SetTrack(track);
  }
  m_pTake->SetFlags(flags);
  // The take is marked modified on every OK, even when the choice is unchanged.
  m_pTake->SetModified();
  accept();
}
