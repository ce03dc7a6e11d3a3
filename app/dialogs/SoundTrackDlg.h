// The sound-track dialog of a take: the sound of the line-in (or whatever already plays), a
// track of the WAVE files in a folder, or one WAVE file. OK stores the choice in the take only
// once the file it names has been found to be a 44.1 kHz WAVE file; a refused one is logged with
// its reason, and the dialog stays open.
#pragma once

#include <QDialog>

#include "mfc/cstring.h"
#include "win/types.h"

class QLineEdit;
class QRadioButton;
class QSpinBox;

// The sound-track fields of a take as the dialog reads and writes them. Flags: bits 0 and 1
// belong to the take file, bit 2 a sound file, bit 3 a WAVE folder and a track (from 0).
class IvelmSoundTrackTake {
 public:
  virtual ~IvelmSoundTrackTake() = default;
  virtual BYTE GetFlags() const = 0;
  virtual void SetFlags(BYTE flags) = 0;
  virtual void SetSoundPath(const CString& path) = 0;
  virtual void SetTrack(int track) = 0;
  virtual void SetModified() = 0;
  // 1 a file (text: its path), 2 a folder (text: the folder, track), else 0.
  virtual int GetSoundSource(CString& text, int& track) const = 0;
  // The sound file these fields would name (empty when none), without changing the take.
  virtual CString GetSoundFilePath(BYTE flags, const CString& reference, int track) const = 0;
};

class CSoundTrackDlg : public QDialog {
 public:
  enum {
    IDD = 106,
    IDC_LINE_IN = 1021,
    IDC_FOLDER = 1022,
    IDC_FILE = 1023,
    IDC_FILE_PATH = 1024,
    IDC_FILE_BROWSE = 1025,
    IDC_FOLDER_PATH = 1026,
    IDC_TRACK = 1027,
    IDC_TRACK_SPIN = 1028,
    IDC_FOLDER_BROWSE = 1029,
  };

  explicit CSoundTrackDlg(IvelmSoundTrackTake* take, QWidget* parent = nullptr);

  static const char* FileFilter();
  // Whether the file is a sound track a take plays. A refused one is logged with its path and
  // reason, and the operator shown the message that fits: the program's message for a file it
  // cannot read when it does not open, else the one that names the WAVE files it plays.
  static bool AcceptSoundFile(const CString& path);

 protected:
  void OnInitDialog();
  void OnFolderBrowse();
  void OnFileBrowse();
  void OnOK();

 private:
  IvelmSoundTrackTake* m_pTake;
  QRadioButton* m_pChoice[3] = {};
  QLineEdit* m_pFolder = nullptr;
  QLineEdit* m_pTrack = nullptr;
  QSpinBox* m_pSpin = nullptr;
  QLineEdit* m_pFile = nullptr;
};
