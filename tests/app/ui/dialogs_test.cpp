// The program's dialogs driven directly and through the UI services: the take-file information,
// the screen size, the confirmation, the folder picker, the sound track of a take and the
// about box with its credits movie and video-memory bars.
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>

#include "app_fixture.h"
#include "readable_texts.h"
#include "AboutDlg.h"
#include "ConfirmDlg.h"
#include "ExportProgressDlg.h"
#include "FolderPicker.h"
#include "ScreenSizeDlg.h"
#include "SoundTrackDlg.h"
#include "TakeInfoDlg.h"
#include "velmDialogLayout.h"
#include "velmFlashWidget.h"
#include "TakeData.h"
#include "velmDialogs.h"
#include "velmFileReport.h"
#include "velmQtUIServices.h"
#include "QelLogger.h"
#include "hang_guard.h"
#include "win/inputfile.h"

namespace apptest {
namespace {

namespace fs = std::filesystem;

// Finds the button with the given control id and clicks it; the ASSERT ends only this helper, so
// the calling test carries on after a missing button is reported.
void Click(QWidget* dialog, int id) {
  auto* button = velmGetDlgItem<QAbstractButton>(dialog, id);
  ASSERT_NE(nullptr, button) << id;
  button->click();
}

using DialogTest = AppObjectTest;

// ---- take-file information

TEST_F(DialogTest, TakeInfoSetsTheSceneAndMediaBits) {
  // The scene box sets bit 0 and the media box bit 1 of m_byFlags, so the four tick combinations
  // give 0, 1, 2 and 3.
  struct Case {
    bool scenes, media;
    BYTE flags;
  };
  for (const Case& c : {Case{false, false, 0}, Case{true, false, 1}, Case{false, true, 2}, Case{true, true, 3}}) {
    CTakeInfoDlg dialog;
    dialog.show();
    EXPECT_EQ(QString::fromUtf8("ﾃｲｸﾌｧｲﾙ情報ﾀﾞｲｱﾛｸﾞ"), dialog.windowTitle());
    auto* scenes = velmGetDlgItem<QCheckBox>(&dialog, 1019);
    auto* media = velmGetDlgItem<QCheckBox>(&dialog, 1020);
    ASSERT_TRUE(scenes && media);
    EXPECT_EQ(QString::fromUtf8("ｼｰﾝ情報をﾃｲｸﾌｧｲﾙに含める"), scenes->text());
    EXPECT_EQ(QString::fromUtf8("ﾒﾃﾞｨｱ情報をﾃｲｸﾌｧｲﾙに含める"), media->text());
    EXPECT_FALSE(scenes->isChecked() || media->isChecked()) << "both start unchecked";
    if (c.scenes) QTest::mouseClick(scenes, Qt::LeftButton);
    if (c.media) QTest::mouseClick(media, Qt::LeftButton);
    Click(&dialog, IDOK);
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_EQ(c.flags, dialog.m_byFlags);
  }
  // A tick followed by Cancel must leave the dialog rejected and m_byFlags at 0.
  CTakeInfoDlg cancelled;
  cancelled.show();
  QTest::mouseClick(velmGetDlgItem<QCheckBox>(&cancelled, 1019), Qt::LeftButton);
  Click(&cancelled, IDCANCEL);
  EXPECT_EQ(QDialog::Rejected, cancelled.result());
  EXPECT_EQ(0, cancelled.m_byFlags);
}

// Ink below the first line of a control's text: a text that wrapped.
bool InkBelowFirstLine(QWidget* control) {
  // Grabs the control's rendering and scans every row from one below the first line's height for a
  // pixel darker than mid-grey, taken as text ink.
  const QImage image = control->grab().toImage();
  for (int y = control->fontMetrics().height() + 1; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 128) return true;
  return false;
}

TEST_F(DialogTest, TakeInfoCheckBoxTextsStayOnOneLine) {
  CTakeInfoDlg dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, velmHangGuardMs()));
  for (int id : {1019, 1020}) {
    auto* box = velmGetDlgItem<QCheckBox>(&dialog, id);
    ASSERT_NE(nullptr, box);
    // Only a box taller than two lines would show a wrapped second line inside its own area, which
    // the scan below relies on.
    EXPECT_GT(box->height(), 2 * box->fontMetrics().height()) << "room for a second line, so a wrap would show";
    EXPECT_FALSE(InkBelowFirstLine(box)) << id << " wraps: " << box->text().toStdString();
    EXPECT_TRUE(dialog.rect().contains(box->geometry())) << id;
  }
}

TEST_F(DialogTest, TakeInfoCommandSetsBitsZeroAndOneAndKeepsTheSoundBits) {
  // velmRunTakeInfoDialog blocks in the modal loop, so the clicks are queued on a zero timer that
  // runs inside it; an ASSERT here returns from the lambda only.
  QTimer::singleShot(0, [] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(nullptr, dialog);
    Click(dialog, 1020);
    Click(dialog, IDOK);
  });
  // Flags 9 go in; both boxes start unchecked and only the media box is ticked, so bit 0 clears,
  // bit 1 sets and bit 3 survives: 2 | 8 = 10.
  BYTE flags = 1 | 8;
  EXPECT_TRUE(velmRunTakeInfoDialog(nullptr, flags));
  EXPECT_EQ(2 | 8, flags);
}

// ---- export progress

TEST_F(DialogTest, ExportProgressKeepsItsSizeWhateverThePath) {
  const QString shortPath = QStringLiteral("/show/take.avi");
  // Both long paths repeat a folder name many times, far wider than the label.
  const QString longAscii = QStringLiteral("/home/show/") + QStringLiteral("a rather long folder name/").repeated(20) + "movie.avi";
  const QString longJapanese = QString::fromUtf8("/home/show/") + QString::fromUtf8("ﾑｰﾋﾞｰ出力の保存先/").repeated(30) + "take.avi";
  // The expected size comes from velmDialogRect for the 206 x 61 layout and must not change with
  // the path's length.
  const QSize size = velmDialogRect(0, 0, 206, 61).size();
  for (const QString& path : {shortPath, longAscii, longJapanese}) {
    CExportProgressDlg dialog;
    dialog.SetFileName(path.toUtf8().constData());
    dialog.SetTakeLength(60000);  // ten minutes: the bar's range is halved
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog, velmHangGuardMs()));
    EXPECT_EQ(QString::fromUtf8("ﾑｰﾋﾞｰ出力"), dialog.windowTitle());
    EXPECT_EQ(size, dialog.size()) << path.size();
    for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      EXPECT_TRUE(dialog.rect().contains(child->geometry())) << child->metaObject()->className();
    auto* file = velmGetDlgItem<QLabel>(&dialog, 1006);
    ASSERT_NE(nullptr, file);
    EXPECT_EQ(path, file->toolTip());
    // The shown text, shortened or not, must fit the label's width, while the tooltip keeps the
    // whole path.
    EXPECT_LE(file->fontMetrics().horizontalAdvance(file->text()), file->width());
    if (path == shortPath) {
      EXPECT_EQ(path, file->text());
    } else {
      // both ends stay readable: where it goes and what it is called
      EXPECT_NE(path, file->text());
      EXPECT_TRUE(file->text().startsWith("/home/show/")) << file->text().toStdString();
      // The shortened text keeps the path's start and its last component, "/movie.avi" or
      // "/take.avi".
      EXPECT_TRUE(file->text().endsWith(path.mid(path.lastIndexOf('/')))) << file->text().toStdString();
    }
    auto* cancel = velmGetDlgItem<QPushButton>(&dialog, IDCANCEL);
    ASSERT_NE(nullptr, cancel);
    EXPECT_EQ(QString::fromUtf8("ｷｬﾝｾﾙ"), cancel->text());
    EXPECT_EQ(velmDialogRect(0, 0, 50, 14).size(), cancel->size()) << "the button keeps its own size";
    // 60000 shifted right by 1 is 30000, matching GetShift of 1.
    EXPECT_EQ(30000, dialog.GetProgressBar()->maximum());
    EXPECT_EQ(1, dialog.GetShift());
    cancel->click();
    EXPECT_EQ(QDialog::Rejected, dialog.result());
  }
}

// ---- screen size

TEST_F(DialogTest, ScreenSizeOffersXGAOnlyWhereTheDesktopHoldsIt) {
  struct Case {
    QSize desktop;
    bool xga;
  };
  // In these cases the XGA choice is enabled only where the desktop is at least 1280 wide and 1024
  // high; 1280 x 768 and 1024 x 1200 each fail on one side.
  const Case cases[] = {{{1024, 768}, false},  {{1280, 1024}, true}, {{800, 600}, false},
                        {{1280, 768}, false},  {{1024, 1200}, false}, {{1920, 1080}, true}};
  for (const Case& c : cases) {
    CScreenSizeDlg dialog(nullptr, c.desktop);
    auto* xga = velmGetDlgItem<QRadioButton>(&dialog, 1076);
    ASSERT_NE(nullptr, xga);
    EXPECT_EQ(c.xga, xga->isEnabled()) << c.desktop.width() << "x" << c.desktop.height();
    // Radio 1075 is the one checked when the dialog opens.
    EXPECT_TRUE(velmGetDlgItem<QRadioButton>(&dialog, 1075)->isChecked());
  }
}

TEST_F(DialogTest, ScreenSizeHandsBackTheCheckedMode) {
  // The radios 1075 to 1077 hand back modes 0 to 2; a 1600 x 1200 desktop enables all three.
  for (int mode = 0; mode < 3; ++mode) {
    CScreenSizeDlg dialog(nullptr, QSize(1600, 1200));
    dialog.show();
    EXPECT_EQ(QString::fromUtf8("ｽｸﾘｰﾝｻｲｽﾞ変更"), dialog.windowTitle());
    Click(&dialog, 1075 + mode);
    Click(&dialog, IDOK);
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_EQ(mode, dialog.m_iMode);
  }
  CScreenSizeDlg dialog;
  EXPECT_EQ(QString::fromUtf8("最大化"), velmGetDlgItem<QRadioButton>(&dialog, 1077)->text());
}

// ---- confirmation

TEST_F(DialogTest, ConfirmationRemembersOnlyAnAcceptedTick) {
  // The scripted ui answers the confirmation: tickDontShowAgain ticks the box and confirmAnswer
  // chooses OK or Cancel.
  CConfirmDlg dialog;
  ui.tickDontShowAgain = true;
  ui.confirmAnswer = false;
  EXPECT_EQ(IDCANCEL, dialog.Ask("TAKE_LOAD", IDS_SETTINGS_CHANGED));
  // With Cancel the tick is dropped and the WARNING key stays absent, which ReadIni reports as
  // "<missing>".
  EXPECT_EQ("<missing>", folder.ReadIni("WARNING", "TAKE_LOAD")) << "a cancelled tick is not stored";
  ui.confirmAnswer = true;
  EXPECT_EQ(IDOK, dialog.Ask("TAKE_LOAD", IDS_SETTINGS_CHANGED));
  // An accepted tick stores "No" under WARNING / TAKE_LOAD.
  EXPECT_EQ("No", folder.ReadIni("WARNING", "TAKE_LOAD"));
  ui.confirmAnswer = false;
  EXPECT_EQ(IDOK, dialog.Ask("TAKE_LOAD", IDS_SETTINGS_CHANGED)) << "skipped as accepted";
  // Only the first two Ask calls reached the ui; the third returned IDOK from the stored key.
  EXPECT_EQ(2u, ui.confirmations.size());
  EXPECT_EQ(velmLoadString(IDS_SETTINGS_CHANGED).str(), ui.confirmations[0]);
}

TEST_F(DialogTest, ConfirmationWithCancelDisabledIsAskedAsANotice) {
  ui.confirmAnswer = false;
  CConfirmDlg dialog;
  dialog.m_bCancelEnabled = false;
  // With cancel disabled the result is IDOK though the scripted answer is Cancel, and the message
  // still reaches the ui.
  EXPECT_EQ(IDOK, dialog.Ask("MODIFIED_CONFIG", IDS_SETTINGS_CHANGED));
  EXPECT_EQ("変更した項目は、ｱﾌﾟﾘｹｰｼｮﾝを再起動した後，有効になります。", ui.confirmations.at(0));
}

TEST_F(DialogTest, ConfirmationDialogShowsTheTextTheBoxAndTheCancelState) {
  for (bool cancelEnabled : {true, false}) {
    CConfirmDlg dialog;
    dialog.m_bCancelEnabled = cancelEnabled;
    bool seen = false;
    // ShowText runs the dialog modally, so the checks run from a zero timer inside its loop; with
    // the dialog as context the call is dropped if the dialog is gone.
    QTimer::singleShot(0, &dialog, [&] {
      seen = true;
      EXPECT_EQ(QString::fromUtf8("確認ﾀﾞｲｱﾛｸﾞ"), dialog.windowTitle());
      EXPECT_EQ(QString::fromUtf8("読み込みますか？"), velmGetDlgItem<QLabel>(&dialog, 1034)->text());
      auto* box = velmGetDlgItem<QCheckBox>(&dialog, 1035);
      EXPECT_EQ(QString::fromUtf8("今後、表示しない"), box->text());
      EXPECT_EQ(cancelEnabled, velmGetDlgItem<QPushButton>(&dialog, IDCANCEL)->isEnabled());
      // Ticking the box before OK must set the out flag dontShowAgain.
      QTest::mouseClick(box, Qt::LeftButton);
      Click(&dialog, IDOK);
    });
    bool dontShowAgain = false;
    EXPECT_EQ(IDOK, dialog.ShowText("読み込みますか？", dontShowAgain));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(dontShowAgain);
  }
}

TEST_F(DialogTest, ConfirmationShowsEveryMessageWhole) {
  // The messages it is asked with, the longest first; a short one last brings the laid-out size back.
  const UINT ids[] = {IDS_EXPORT_NO_SOUND,  IDS_MEDIA_LOAD_CONFIRM, IDS_MEDIA_RELOAD_CONFIRM, IDS_TAKE_LOAD_CONFIRM,
                      IDS_SETTINGS_CHANGED, IDS_LOW_VIDEO_MEMORY,   IDS_HIGH_VIDEO_MEMORY};
  CConfirmDlg dialog;
  // The designed size, from velmDialogRect for the 235 x 83 layout.
  const QSize laidOut = velmDialogRect(0, 0, 235, 83).size();
  auto check = [&](const std::string& text) {
    bool seen = false;
    QTimer::singleShot(0, &dialog, [&] {
      seen = true;
      auto* label = velmGetDlgItem<QLabel>(&dialog, 1034);
      auto* box = velmGetDlgItem<QCheckBox>(&dialog, 1035);
      auto* ok = velmGetDlgItem<QPushButton>(&dialog, IDOK);
      auto* cancel = velmGetDlgItem<QPushButton>(&dialog, IDCANCEL);
      // The label must be tall enough for its text at its own width, so no line is cut off.
      EXPECT_LE(label->heightForWidth(label->width()), label->height()) << text;
      for (QWidget* below : {static_cast<QWidget*>(box), static_cast<QWidget*>(ok), static_cast<QWidget*>(cancel)}) {
        // The box and both buttons must start below the label's bottom and end within the dialog.
        EXPECT_LE(label->geometry().bottom(), below->y()) << text;
        EXPECT_LE(below->geometry().bottom(), dialog.height()) << text;
      }
      EXPECT_EQ(laidOut.width(), dialog.width());
      // 42 is the label's laid-out height; a message that fits it leaves the dialog at laidOut,
      // while a longer one may grow the height but not the width.
      if (label->heightForWidth(label->width()) <= velmDialogRect(7, 7, 221, 42).height()) {
        EXPECT_EQ(laidOut, dialog.size()) << "a message that fits keeps the laid-out size: " << text;
      }
      ExpectTextsReadWhole(&dialog);
      Click(&dialog, IDOK);
    });
    bool dontShowAgain = false;
    dialog.ShowText(text.c_str(), dontShowAgain);
    EXPECT_TRUE(seen);
  };
  // Each resource string is loaded with velmLoadString and shown in turn in the same dialog.
  for (UINT id : ids) check(velmLoadString(id).str());
  check("読み込みますか？");
}

TEST_F(DialogTest, MessageBoxesCarryJapaneseButtons) {
  struct Case {
    UINT style;
    QStringList buttons;
    const char* press;
    int result;
  };
  const Case cases[] = {
      {MB_YESNOCANCEL | MB_ICONQUESTION, {"はい(&Y)", "いいえ(&N)", "キャンセル"}, "いいえ(&N)", IDNO},
      {MB_YESNO, {"はい(&Y)", "いいえ(&N)"}, "はい(&Y)", IDYES},
      {MB_OKCANCEL, {"OK", "キャンセル"}, "キャンセル", IDCANCEL},
      {MB_OK | MB_ICONEXCLAMATION, {"OK"}, "OK", IDOK},
  };
  // velmQtUIServices shows real QMessageBoxes; each style must give the listed captions, compared
  // sorted so button order does not matter, and the pressed caption must map to the expected id.
  velmQtUIServices qt;
  for (const Case& c : cases) {
    QStringList shown;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(nullptr, box);
      QAbstractButton* press = box->buttons().front();  // closes the box even when the texts are wrong
      for (QAbstractButton* button : box->buttons()) {
        shown << button->text();
        if (button->text() == QString::fromUtf8(c.press)) press = button;
      }
      press->click();
    });
    // The zero timer presses the button while MessageBox blocks in the box's modal loop.
    EXPECT_EQ(c.result, qt.MessageBox("保存しますか?", "velmora", c.style));
    shown.sort();
    QStringList expected = c.buttons;
    expected.sort();
    EXPECT_EQ(expected, shown) << c.style;
  }
}

TEST_F(DialogTest, FixedDialogsReadWhole) {
  CTakeInfoDlg takeInfo;
  takeInfo.show();
  ExpectTextsReadWhole(&takeInfo);
  CScreenSizeDlg screenSize;
  screenSize.show();
  ExpectTextsReadWhole(&screenSize);
}

// ---- folder picker

TEST_F(DialogTest, FolderPickerHandsBackTheChosenFolderOrKeepsTheInitialOne) {
  // The scripted answer is returned as the picked folder; each request records the prompt and the
  // start folder.
  ui.folderAnswer = "/media/show/wave";
  CFolderPicker picker("/home/vj", 0);
  EXPECT_EQ(IDOK, picker.DoModal());
  EXPECT_EQ("/media/show/wave", picker.GetFolderPath().str());
  ASSERT_EQ(1u, ui.folderRequests.size());
  EXPECT_EQ("ﾌｫﾙﾀﾞを選択してください。", ui.folderRequests[0].first);
  EXPECT_EQ("/home/vj", ui.folderRequests[0].second);
  // An empty answer counts as a cancel, after which GetFolderPath still returns the start folder.
  ui.folderAnswer.clear();
  CFolderPicker cancelled("/home/vj", 0);
  EXPECT_EQ(IDCANCEL, cancelled.DoModal());
  EXPECT_EQ("/home/vj", cancelled.GetFolderPath().str());
}

TEST_F(DialogTest, FolderPickerStatusLineShortensToWholeCharacters) {
  const std::string a33(33, 'a'), a34(34, 'a');
  struct Case {
    std::string path, shown;
  };
  // ShortenPath keeps at most 35 bytes and adds "..." when it cuts: 40 x's become 35 plus "...",
  // and exactly 35 stay as they are; a character that would cross byte 35 is left out whole.
  const Case cases[] = {
      {std::string(40, 'x'), std::string(35, 'x') + "..."},
      {std::string(35, 'x'), std::string(35, 'x')},
      // a double-byte character across the 35th byte stays whole, out of the line
      {a34 + "音楽", a34 + "..."},
      {"/" + std::string(28, 'b') + "/音楽/ライブ", "/" + std::string(28, 'b') + "/音楽/..."},
      // half-width katakana are one byte each
      {a33 + "ｶｶｶ", a33 + "ｶｶ..."},
  };
  // For example 33 bytes plus three one-byte characters make 36, so the third is dropped and "..."
  // follows the first two.
  for (const Case& c : cases) EXPECT_EQ(c.shown, CFolderPicker::ShortenPath(c.path)) << c.path;
}

TEST_F(DialogTest, FolderBrowserShowsTheFolderShortenedInItsStatusLine) {
  // A 40-character folder name is longer than ShortenPath keeps, so its status text must end in
  // "...".
  const fs::path initial = folder.Root() / std::string(40, 'd');
  fs::create_directories(initial);
  bool shown = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(QString::fromUtf8(CFolderPicker::Title()), dialog->windowTitle());
    const QString status = QString::fromStdString(CFolderPicker::ShortenPath(initial.string()));
    EXPECT_TRUE(status.endsWith("..."));
    // The shortened text must appear on some QLabel of the file dialog before it is rejected.
    for (const QLabel* label : dialog->findChildren<QLabel*>()) shown = shown || label->text() == status;
    dialog->reject();
  });
  velmQtUIServices qt;
  // Rejecting the browser makes BrowseFolder return an empty string.
  EXPECT_EQ("", qt.BrowseFolder(CFolderPicker::Title(), initial.string()));
  EXPECT_TRUE(shown);
}

TEST_F(DialogTest, FileDialogsSpeakJapaneseWhereTheKitsTextsAreInstalled) {
  // InstallKitTranslation returns null when the toolkit's Japanese texts are missing, and the test
  // is then skipped.
  QTranslator* translator = velmQtUIServices::InstallKitTranslation();
  if (!translator) GTEST_SKIP() << "Qt's Japanese texts (qt6-translations-l10n) are not installed";
  QStringList buttons;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(nullptr, dialog);
    for (const QPushButton* button : dialog->findChildren<QPushButton*>()) buttons << button->text();
    dialog->reject();
  });
  velmQtUIServices qt;
  EXPECT_EQ("", qt.OpenFileName("シーンを開く", folder.Root().string(), "*.snf"));
  // The translator is removed and deleted after the dialog closes, so later tests see the
  // toolkit's untranslated texts.
  QCoreApplication::removeTranslator(translator);
  delete translator;
  EXPECT_TRUE(buttons.contains("キャンセル")) << buttons.join(", ").toStdString();
  EXPECT_TRUE(buttons.contains("開く(&O)")) << buttons.join(", ").toStdString();
}

// ---- sound track

// The take's sound-track fields, resolved as a take resolves them.
class FakeTake : public IvelmSoundTrackTake {
 public:
  // Bit 2 (4) of flags marks a single sound file and bit 3 (8) a folder with a track; the setters
  // store other bits as given.
  BYTE GetFlags() const override { return flags; }
  void SetFlags(BYTE value) override { flags = value; }
  void SetSoundPath(const CString& value) override { path = value; }
  void SetTrack(int value) override { track = value; }
  void SetModified() override { modified = true; }
  // Bit 2 is tested first, so with both bits set the file wins; the result is 1 for a file, 2 for
  // a folder with a track and 0 for neither, and trackOut is written only in the folder case.
  int GetSoundSource(CString& text, int& trackOut) const override {
    if (flags & 4) {
      text = path;
      return 1;
    }
    if (flags & 8) {
      text = path;
      trackOut = track;
      return 2;
    }
    return 0;
  }
  // For a folder the track is a zero-based index into its .wav files sorted by path; notes.txt is
  // skipped, so track 2 of Music is "03 drop.wav" and any index outside 0..2 gives an empty
  // string, as does a folder that cannot be read.
  CString GetSoundFilePath(BYTE f, const CString& reference, int t) const override {
    if (f & 4) return reference;
    if (!(f & 8)) return CString();
    std::vector<std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(reference.str(), ec))
      if (entry.is_regular_file() && entry.path().extension() == ".wav") files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return t >= 0 && t < static_cast<int>(files.size()) ? CString(files[t]) : CString();
  }

  // Public fields let the tests set up and inspect the take directly; modified records a
  // SetModified call.
  BYTE flags = 0;
  CString path;
  int track = 0;
  bool modified = false;
};

// Writes a 0.1-second mono 16-bit PCM WAVE of constant samples at the given rate: 44100 gives 4410
// samples and 8820 data bytes.
void WriteWave(const fs::path& path, uint32_t rate) {
  std::vector<int16_t> samples(rate / 10, 1000);
  const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  // The RIFF size counts everything after this field: 36 header bytes plus the data.
  u32(36 + data);
  out.write("WAVEfmt ", 8);
  // A 16-byte fmt chunk follows: format 1 (PCM), 1 channel, the rate, rate x 2 bytes per second,
  // 2-byte blocks, 16 bits.
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out.write("data", 4);
  u32(data);
  out.write(reinterpret_cast<const char*>(samples.data()), data);
}

class SoundTrackTest : public DialogTest {
 protected:
  // Music holds two 44.1 kHz files and one at 22.05 kHz, in name order 01, 02, 03, plus a text
  // file; the logger writes velmora.log in the fixture folder, which the tests read back.
  void SetUp() override {
    DialogTest::SetUp();
    music = folder.Root() / "Music";
    fs::create_directories(music);
    WriteWave(music / "01 intro.wav", 44100);
    WriteWave(music / "02 slow.wav", 22050);
    WriteWave(music / "03 drop.wav", 44100);
    std::ofstream(music / "notes.txt") << "not a sound";
    logger = std::make_unique<CQelLogger>((folder.Root() / "velmora.log").c_str(), "MSG");
    velmSetFileLogger(logger.get());
  }
  void TearDown() override {
    // The file logger is unregistered before the fixture, and with it the logger it points to, is
    // destroyed.
    velmSetFileLogger(nullptr);
    DialogTest::TearDown();
  }
  std::string Music(const char* name) const { return (music / name).string(); }
  // The log's line of a refused sound track, with its detail line.
  static std::string Logged(const std::string& reason, const std::string& path) {
    // A refusal is logged as a tab-indented reason line, a CRLF, then the path in brackets after a
    // dash rule.
    return "\tCan not use the sound track: " + reason + "\r\n-------[" + path + "]";
  }
  std::string Log() const { return ReadFileBytes((folder.Root() / "velmora.log").string()); }
  // A refusal must show exactly one exclamation, system-modal message, keep the dialog open and
  // leave the take's fields and modified flag as in before; the Cancel that follows must not
  // change them either.
  void ExpectRefused(CSoundTrackDlg& dialog, const FakeTake& before, UINT message) {
    ASSERT_EQ(1u, ui.messages.size());
    EXPECT_EQ(velmLoadString(message).str(), ui.messages[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION | MB_SYSTEMMODAL), ui.messages[0].style);
    EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
    EXPECT_EQ(before.flags, take.flags);
    EXPECT_EQ(before.path.str(), take.path.str());
    EXPECT_EQ(before.track, take.track);
    EXPECT_FALSE(take.modified);
    Click(&dialog, IDCANCEL);
    EXPECT_EQ(QDialog::Rejected, dialog.result());
    EXPECT_EQ(before.flags, take.flags);
    EXPECT_EQ(before.path.str(), take.path.str());
    EXPECT_FALSE(take.modified);
  }
  fs::path music;
  FakeTake take;
  std::unique_ptr<CQelLogger> logger;
};

TEST_F(SoundTrackTest, EveryTextReadsWhole) {
  CSoundTrackDlg dialog(&take);
  dialog.show();
  ExpectTextsReadWhole(&dialog);
}

TEST_F(SoundTrackTest, OpensOnTheTakesSetting) {
  {
    CSoundTrackDlg dialog(&take);
    EXPECT_EQ(QString::fromUtf8("ｻｳﾝﾄﾞﾄﾗｯｸ設定ﾀﾞｲｱﾛｸﾞ"), dialog.windowTitle());
    EXPECT_TRUE(velmGetDlgItem<QRadioButton>(&dialog, 1021)->isChecked());
    EXPECT_EQ("1", velmGetDlgItem<QLineEdit>(&dialog, 1027)->text());
    // The track edit takes two characters, matching the spin's range of 1 to 99.
    EXPECT_EQ(2, velmGetDlgItem<QLineEdit>(&dialog, 1027)->maxLength());
    auto* spin = velmGetDlgItem<QSpinBox>(&dialog, 1028);
    EXPECT_EQ(1, spin->minimum());
    EXPECT_EQ(99, spin->maximum());
    EXPECT_EQ(QString::fromUtf8("音楽は、既存の再生ｱﾌﾟﾘｹｰｼｮﾝまたはﾗｲﾝｲﾝの情報を使用します。"),
              velmGetDlgItem<QRadioButton>(&dialog, 1021)->text());
  }
  take.flags = 1 | 4;
  take.path = Music("01 intro.wav");
  {
    CSoundTrackDlg dialog(&take);
    EXPECT_TRUE(velmGetDlgItem<QRadioButton>(&dialog, 1023)->isChecked());
    EXPECT_EQ(QString::fromStdString(Music("01 intro.wav")), velmGetDlgItem<QLineEdit>(&dialog, 1024)->text());
  }
  take.flags = 8;
  take.path = music.string();
  take.track = 2;
  {
    CSoundTrackDlg dialog(&take);
    EXPECT_TRUE(velmGetDlgItem<QRadioButton>(&dialog, 1022)->isChecked());
    EXPECT_EQ(QString::fromStdString(music.string()), velmGetDlgItem<QLineEdit>(&dialog, 1026)->text());
    // The stored track 2 is shown one-based, as 3 in both the spin and its edit.
    EXPECT_EQ(3, velmGetDlgItem<QSpinBox>(&dialog, 1028)->value());
    EXPECT_EQ("3", velmGetDlgItem<QLineEdit>(&dialog, 1027)->text());
  }
}

TEST_F(SoundTrackTest, PicksAFileAndStoresItOnOK) {
  take.flags = 2;
  CSoundTrackDlg dialog(&take);
  dialog.show();
  velmGetDlgItem<QLineEdit>(&dialog, 1024)->setText("/old/choice.wav");
  ui.fileAnswer = Music("03 drop.wav");
  Click(&dialog, 1025);
  ASSERT_EQ(1u, ui.fileRequests.size());
  EXPECT_EQ("/old/choice.wav", ui.fileRequests[0].first);
  // The file browser starts at the edit's current text and is given the WAVE filter first.
  EXPECT_EQ("ｻｳﾝﾄﾞﾌｧｲﾙ (*.wav);;全てのﾌｧｲﾙ (*.*)", ui.fileRequests[0].second);
  EXPECT_EQ(QString::fromStdString(Music("03 drop.wav")), velmGetDlgItem<QLineEdit>(&dialog, 1024)->text());
  Click(&dialog, 1023);
  Click(&dialog, IDOK);
  EXPECT_EQ(QDialog::Accepted, dialog.result());
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(2 | 4, take.flags) << "bits 0 and 1 kept, bit 2 set";
  EXPECT_EQ(Music("03 drop.wav"), take.path.str());
  EXPECT_TRUE(take.modified);
}

TEST_F(SoundTrackTest, PicksAFolderAndTrackAndStoresThemOnOK) {
  take.flags = 1 | 4;
  take.path = Music("01 intro.wav");
  CSoundTrackDlg dialog(&take);
  dialog.show();
  ui.folderAnswer = music.string();
  Click(&dialog, 1029);
  ASSERT_EQ(1u, ui.folderRequests.size());
  EXPECT_EQ("", ui.folderRequests[0].second) << "started at the folder edit's text";
  EXPECT_EQ(QString::fromStdString(music.string()), velmGetDlgItem<QLineEdit>(&dialog, 1026)->text());
  velmGetDlgItem<QLineEdit>(&dialog, 1027)->clear();
  QTest::keyClicks(velmGetDlgItem<QLineEdit>(&dialog, 1027), "3");
  EXPECT_EQ(3, velmGetDlgItem<QSpinBox>(&dialog, 1028)->value()) << "the spin follows the edit";
  Click(&dialog, 1022);
  Click(&dialog, IDOK);
  EXPECT_EQ(QDialog::Accepted, dialog.result());
  EXPECT_TRUE(ui.messages.empty());
  // Bit 2 of 1 | 4 is replaced by bit 3 while bit 0 is kept.
  EXPECT_EQ(1 | 8, take.flags);
  EXPECT_EQ(music.string(), take.path.str());
  // Spin value 3 is stored zero-based as track 2.
  EXPECT_EQ(2, take.track);
  EXPECT_TRUE(take.modified);
}

// A file that does not open gets the program's message for a file it cannot read; one that opens
// but is no 44.1 kHz WAVE the message that says what it plays. Each is logged with its reason.
TEST_F(SoundTrackTest, RefusesAFileWithTheMessageThatFitsLogsWhyAndLeavesTheTakeAsItWas) {
  take.flags = 1 | 8;
  take.path = music.string();
  take.track = 0;
  // The copy lets every case compare against the state before any refusal.
  const FakeTake before = take;
  const struct {
    std::string file;
    UINT message;
    std::string reason;
  } cases[] = {
      {Music("02 slow.wav"), IDS_NOT_A_WAVE_FILE, "a WAVE file of 22050 Hz; a sound track is sampled at 44100 Hz"},
      {Music("notes.txt"), IDS_NOT_A_WAVE_FILE, "not a WAVE file of PCM samples (8 or 16 bits, mono or stereo)"},
      {Music("missing.wav"), IDS_SOUND_FILE_UNREADABLE, velmFileReason(ENOENT)},
      {"", IDS_SOUND_FILE_UNREADABLE, "no file is named"},
  };
  for (const auto& c : cases) {
    ui.messages.clear();
    CSoundTrackDlg dialog(&take);
    dialog.show();
    Click(&dialog, 1023);
    velmGetDlgItem<QLineEdit>(&dialog, 1024)->setText(QString::fromStdString(c.file));
    Click(&dialog, IDOK);
    SCOPED_TRACE(c.file);
    // The log builds up across cases, so a find is enough to locate this case's line.
    EXPECT_NE(std::string::npos, Log().find(Logged(c.reason, c.file))) << Log();
    ExpectRefused(dialog, before, c.message);
  }
}

// Tracks are one-based in the spin: 2 picks index 1, the 22.05 kHz file, logged with its own path,
// and 4 lies past the three files, logged with the folder; the take starts untouched, so a default
// FakeTake is the state to keep.
TEST_F(SoundTrackTest, RefusesAFolderTrackThatIsMissingOrNotA44kWave) {
  const struct {
    int track;  // "02 slow.wav" at 22.05 kHz; the folder has three files
    UINT message;
    std::string reason, path;
  } cases[] = {{2, IDS_NOT_A_WAVE_FILE, "a WAVE file of 22050 Hz; a sound track is sampled at 44100 Hz", Music("02 slow.wav")},
               {4, IDS_SOUND_FILE_UNREADABLE, "the folder holds no WAVE file as track 4", music.string()}};
  for (const auto& c : cases) {
    ui.messages.clear();
    CSoundTrackDlg dialog(&take);
    dialog.show();
    Click(&dialog, 1022);
    velmGetDlgItem<QLineEdit>(&dialog, 1026)->setText(QString::fromStdString(music.string()));
    velmGetDlgItem<QSpinBox>(&dialog, 1028)->setValue(c.track);
    Click(&dialog, IDOK);
    SCOPED_TRACE(c.track);
    EXPECT_NE(std::string::npos, Log().find(Logged(c.reason, c.path))) << Log();
    ExpectRefused(dialog, FakeTake(), c.message);
  }
}

// In the child: the dialog given the path refuses it at once, stays open, shows the message for a
// file it cannot read and logs the path with the reason. What went wrong is written to stderr.
int RefusedAndLogged(FakeTake& take, const std::string& path, const std::string& line, const std::string& logPath,
                     const ScriptedUIServices& ui) {
  CSoundTrackDlg dialog(&take);
  dialog.show();
  velmGetDlgItem<QRadioButton>(&dialog, 1023)->click();
  velmGetDlgItem<QLineEdit>(&dialog, 1024)->setText(QString::fromStdString(path));
  velmGetDlgItem<QPushButton>(&dialog, IDOK)->click();
  int wrong = 0;
  const auto fault = [&](const std::string& what) {
    std::fprintf(stderr, "%s\n", what.c_str());
    ++wrong;
  };
  if (!dialog.isVisible()) fault("the dialog closed");
  // The fixture's take starts with flags 0 and unmodified, so any change means the path was
  // accepted.
  if (take.flags != 0 || take.modified) fault("the take changed");
  if (ui.messages.size() != 1 || ui.messages[0].text != velmLoadString(IDS_SOUND_FILE_UNREADABLE).str())
    fault("not the message for a file the program cannot read");
  const std::string log = ReadFileBytes(logPath);
  if (log.find(line) == std::string::npos) fault("not logged: " + line + "\nthe log:\n" + log);
  return wrong;
}

TEST_F(SoundTrackTest, RefusesWhatIsNoRegularFileAtOnceAndLogsItWithTheReason) {
  const std::string fifo = (folder.Root() / "fifo").string();
  // A named pipe made with mkfifo is a path that exists but is no regular file.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct {
    const char* what;
    std::string path;
    int error;
  } cases[] = {{"a fifo", fifo, win::kNotRegularFile},
               {"a device", "/dev/zero", win::kNotRegularFile},
               {"a folder", music.string(), EISDIR}};
  // The threadsafe style re-executes the test binary for each child, so the fixture is set up
  // afresh there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string logPath = (folder.Root() / "velmora.log").string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The expected log line uses the same velmFileReason text, for kNotRegularFile or EISDIR.
    const std::string line = Logged(velmFileReason(c.error), c.path);
    // an open that waited for the fifo's writer would hang: the child runs under a hang guard
    EXPECT_EXIT(
        testsupport::ExitWithin(kHangGuard, [&] { return RefusedAndLogged(take, c.path, line, logPath, ui); }),
        ::testing::ExitedWithCode(0), "");
  }
}

// Flags 3 | 4 = 7 become 3: choosing line-in clears the file and folder bits and keeps bits 0 and
// 1.
TEST_F(SoundTrackTest, LineInClearsTheSoundBitsAndMarksTheTake) {
  take.flags = 3 | 4;
  take.path = Music("01 intro.wav");
  CSoundTrackDlg dialog(&take);
  dialog.show();
  Click(&dialog, 1021);
  Click(&dialog, IDOK);
  EXPECT_EQ(QDialog::Accepted, dialog.result());
  EXPECT_EQ(3, take.flags);
  EXPECT_TRUE(take.modified);
  EXPECT_TRUE(ui.messages.empty());
}

// Uses the real TakeData through velmRunSoundTrackDialog; the zero timer drives the modal dialog
// through two attempts.
TEST_F(SoundTrackTest, TheTakeKeepsItsTrackUntilAGoodFileIsChosen) {
  TakeData take;
  take.SetFlags(TakeData::kWithScenes | TakeData::kSoundFile);
  take.SetSoundReference(Music("01 intro.wav").c_str());
  // first a folder track at 22.05 kHz, refused; then the third track, taken
  int refusals = 0;
  QTimer::singleShot(0, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    ASSERT_NE(nullptr, dialog);
    Click(dialog, 1022);
    velmGetDlgItem<QLineEdit>(dialog, 1026)->setText(QString::fromStdString(music.string()));
    velmGetDlgItem<QSpinBox>(dialog, 1028)->setValue(2);
    Click(dialog, IDOK);
    // The message count is taken after the first OK, so it reflects only the refused attempt.
    refusals = static_cast<int>(ui.messages.size());
    EXPECT_EQ(TakeData::kWithScenes | TakeData::kSoundFile, take.GetFlags());
    EXPECT_EQ(Music("01 intro.wav"), take.GetSoundReference().str());
    EXPECT_FALSE(take.IsChanged());
    // Spin value 3 is index 2, the 44.1 kHz "03 drop.wav", which the second OK accepts, closing
    // the dialog.
    velmGetDlgItem<QSpinBox>(dialog, 1028)->setValue(3);
    Click(dialog, IDOK);
  });
  EXPECT_TRUE(velmRunSoundTrackDialog(nullptr, &take));
  EXPECT_EQ(1, refusals);
  EXPECT_EQ(TakeData::kWithScenes | TakeData::kSoundFolder, take.GetFlags());
  EXPECT_EQ(music.string(), take.GetSoundReference().str());
  EXPECT_EQ(2, take.GetTrack());
  EXPECT_TRUE(take.IsChanged());
  // The take now resolves track 2 of the folder to the third file.
  EXPECT_EQ(Music("03 drop.wav"), take.GetSoundFilePath().str());
}

// ---- about box

TEST_F(DialogTest, VideoMemoryFiguresAreWholeMegabytesAndTheShareInUse) {
  // FormatVideoMemory prints whole megabytes and sets percent to the share in use: (512 - 128) x
  // 100 / 512 = 75 and (6144 - 1024) x 100 / 6144 = 83 after truncation; a zero total or free
  // above total gives 0.
  struct Case {
    ULONGLONG total, free;
    const char* text;
    int percent;
  };
  const ULONGLONG MB = 1ull << 20;
  const Case cases[] = {
      {512 * MB, 128 * MB, "TOTAL 512MB   FREE 128MB", 75},
      {256 * MB, 256 * MB, "TOTAL 256MB   FREE 256MB", 0},
      {0, 64 * MB, "TOTAL 0MB   FREE 64MB", 0},              // a driver that gives no total
      {6144 * MB, 1024 * MB, "TOTAL 6144MB   FREE 1024MB", 83},  // beyond 32 bits
      {64 * MB, 100 * MB, "TOTAL 64MB   FREE 100MB", 0},
  };
  for (const Case& c : cases) {
    int percent = -1;
    EXPECT_EQ(c.text, CAboutDlg::FormatVideoMemory(c.total, c.free, percent));
    EXPECT_EQ(c.percent, percent) << c.text;
  }
}

TEST_F(DialogTest, AboutBoxPlaysTheCreditsAndShowsTheMemoryBars) {
  // The credits movie is copied from the program directory into the fixture's System folder for
  // the dialog to play.
  fs::create_directories(folder.Root() / "System");
  fs::copy_file(fs::path(VELMORA_PROGRAM_DIR) / "System" / "stuffroll.swf",
                folder.Root() / "System" / "stuffroll.swf");
  const ULONGLONG MB = 1ull << 20;
  // The memory query answers only for local memory, 1024 MB total and 256 MB free; the non-local
  // call fails with E_FAIL.
  CAboutDlg dialog(nullptr, [MB](bool local, ULONGLONG* total, ULONGLONG* free) -> HRESULT {
    if (!local) return E_FAIL;
    *total = 1024 * MB;
    *free = 256 * MB;
    return S_OK;
  });
  dialog.show();
  EXPECT_EQ(QString::fromUtf8("Velmoraのﾊﾞｰｼﾞｮﾝ情報"), dialog.windowTitle());
  EXPECT_EQ("TOTAL 1024MB   FREE 256MB", velmGetDlgItem<QLabel>(&dialog, 1060)->text());
  // The local bar shows (1024 - 256) x 100 / 1024 = 75 percent.
  EXPECT_EQ(75, velmGetDlgItem<QProgressBar>(&dialog, 1057)->value());
  EXPECT_EQ("", velmGetDlgItem<QLabel>(&dialog, 1059)->text()) << "no figure for what cannot be asked";
  auto* nonLocal = velmGetDlgItem<QProgressBar>(&dialog, 1058);
  EXPECT_EQ(0, nonLocal->value());
  EXPECT_EQ(100, nonLocal->maximum());

  velmFlashWidget* flash = dialog.GetFlash();
  ASSERT_NE(nullptr, flash);
  EXPECT_EQ(QRect(8, 8, 320, 240), flash->geometry());
  EXPECT_TRUE(flash->IsPlaying());
  EXPECT_GT(flash->GetTotalFrames(), 100);
  const long first = flash->GetCurrentFrame();
  // Waits, at most for the hang guard, until more than three frames have been shown before
  // comparing frames.
  EXPECT_TRUE(QTest::qWaitFor([flash] { return flash->GetFramesShown() > 3; }, velmHangGuardMs()));
  EXPECT_GT(flash->GetCurrentFrame(), first) << "the credits scroll";
  // the credits' text stands out from the background
  const QImage& picture = flash->GetPicture();
  ASSERT_EQ(QSize(320, 240), picture.size());
  const QRgb background = picture.pixel(0, 0);
  int text = 0;
  // Samples every second pixel in both directions, 160 x 120 points, and counts those that differ
  // from the corner pixel taken as background.
  for (int y = 0; y < 240; y += 2)
    for (int x = 0; x < 320; x += 2)
      if (picture.pixel(x, y) != background) ++text;
  EXPECT_GT(text, 50);
  Click(&dialog, IDOK);
  EXPECT_EQ(QDialog::Accepted, dialog.result());
}

// Without the copied movie and with every memory query failing, the dialog must still open with
// the flash widget idle, both labels empty and both bars at 0.
TEST_F(DialogTest, AboutBoxWithoutMovieOrFiguresStillOpens) {
  CAboutDlg dialog(nullptr, [](bool, ULONGLONG*, ULONGLONG*) -> HRESULT { return E_FAIL; });
  dialog.show();
  EXPECT_FALSE(dialog.GetFlash()->IsPlaying());
  for (int id : {1059, 1060}) EXPECT_EQ("", velmGetDlgItem<QLabel>(&dialog, id)->text());
  for (int id : {1057, 1058}) EXPECT_EQ(0, velmGetDlgItem<QProgressBar>(&dialog, id)->value());
}

}  // namespace
}  // namespace apptest
