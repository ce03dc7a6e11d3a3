// Settings changed through the settings command while the program runs act at its next start:
// the whole program is started, changed, closed and started again in this process.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "QelTextureManager.h"
#include "app_fixture.h"
#include "loop_script.h"
#include "velmCommandIds.h"
#include "AboutDlg.h"
#include "velmConfigPropertySheet.h"
#include "velmFlashWidget.h"
#include "velmDialogLayout.h"
#include "program_windows.h"

namespace apptest {
namespace {

using SettingsRestartTest = AppTest;

// Both starts run in this process against the same folder, so the ini written by the first start's
// OK is the one the second start reads.
TEST_F(SettingsRestartTest, OffscreenSizeAndMipmapChosenInTheSheetActAfterARestart) {
  DWORD sizeBefore = 0, sizeAfterOK = 0, sizeAfterRestart = 0;
  // Each flag starts at the opposite of the value checked below, so a step that never runs fails
  // those checks instead of passing by default.
  bool mipmapBefore = true, mipmapAfterRestart = false;
  bool accepted = false;
  bool aboutPlaying = false;
  std::filesystem::create_directories(folder.Root() / "System");
  // The copy goes into the test folder's System directory before the first start, where the about
  // box step expects its credits to play.
  std::filesystem::copy_file(std::filesystem::path(VELMORA_PROGRAM_DIR) / "System" / "stuffroll.swf",
                             folder.Root() / "System" / "stuffroll.swf");
  {
    LoopScript script({[&] {
                        // The step returns false and samples nothing until at least two pictures
                        // have been output.
                        if (OutputPictures() < 2) return false;
                        sizeBefore = TheScreenView()->GetOffscreenSize();
                        mipmapBefore = CQelTextureManager::m_fMakeMipmap;
                        // The settings command runs the sheet modally; the operator's choices
                        // are made from inside its loop.
                        QTimer::singleShot(0, [&] {
                          // The timer fires inside the sheet's modal loop, so the active modal
                          // widget is the sheet; if it is not, nothing is clicked and accepted
                          // stays false, failing the check below.
                          auto* sheet = dynamic_cast<CvelmConfigPropertySheet*>(QApplication::activeModalWidget());
                          if (!sheet) return;
                          // Offscreen index 1 and a checked mipmap box are what the ini must hold
                          // as "1" and "1" after this run.
                          velmGetDlgItem<QComboBox>(sheet, 1064)->setCurrentIndex(1);
                          velmGetDlgItem<QCheckBox>(sheet, 1065)->setChecked(true);
                          velmGetDlgItem<QPushButton>(sheet, IDOK)->click();
                          accepted = sheet->result() == QDialog::Accepted;
                        });
                        // OnCommand returns only after the sheet has closed, so the size read next
                        // already follows OK.
                        TheMainFrame()->OnCommand(ID_SETTINGS);
                        sizeAfterOK = TheScreenView()->GetOffscreenSize();
                        return true;
                      },
                       [&] {  // the about box over the running program
                         QTimer::singleShot(0, [&] {
                           auto* about = dynamic_cast<CAboutDlg*>(QApplication::activeModalWidget());
                           if (!about) return;
                           velmFlashWidget* flash = about->GetFlash();
                           // qWaitFor keeps events flowing until a frame is shown or the hang
                           // guard runs out; aboutPlaying is true only if a frame appeared and the
                           // flash still plays.
                           aboutPlaying = QTest::qWaitFor([flash] { return flash->GetFramesShown() > 0; }, velmHangGuardMs()) &&
                                          flash->IsPlaying();
                           about->accept();
                         });
                         TheMainFrame()->OnCommand(ID_APP_ABOUT);
                         return true;
                       }});
    CvelmApp app(folder.Path().c_str());
    // InitInstance returns once the program has closed, after which every step of the script must
    // have run.
    EXPECT_EQ(0, app.InitInstance());
    EXPECT_TRUE(script.Finished());
  }
  // OK wrote the sheet's choices to the file during the first run.
  EXPECT_EQ("1", folder.ReadIni("DirectX", "OffscreenSize"));
  EXPECT_EQ("1", folder.ReadIni("DirectX", "Mipmap"));
  {
    LoopScript script({[&] {
                        if (OutputPictures() < 2) return false;
                        sizeAfterRestart = TheScreenView()->GetOffscreenSize();
                        mipmapAfterRestart = CQelTextureManager::m_fMakeMipmap;
                        return true;
                      }});
    CvelmApp app(folder.Path().c_str());
    EXPECT_EQ(0, app.InitInstance());
    EXPECT_TRUE(script.Finished());
  }
  // All values are checked here, after both runs, so a failure does not stop a run while the
  // program is up.
  EXPECT_TRUE(accepted);
  EXPECT_TRUE(aboutPlaying) << "the about box plays the credits";
  // Offscreen index 0 reads as 256 pixels and index 1 as 512, so the size moves from 256 to 512
  // only across the restart.
  EXPECT_EQ(256u, sizeBefore);
  EXPECT_FALSE(mipmapBefore);
  EXPECT_EQ(256u, sizeAfterOK) << "nothing is applied to the running program";
  // ASSERT, because the next line reads the first confirmation.
  ASSERT_EQ(1u, ui.confirmations.size()) << "the restart notice follows OK";
  EXPECT_EQ(velmLoadString(IDS_SETTINGS_CHANGED).str(), ui.confirmations[0]);
  EXPECT_EQ(512u, sizeAfterRestart);
  EXPECT_TRUE(mipmapAfterRestart);
  // The streamed message is built only when the check fails, and then messages is not empty, so
  // front() has an entry.
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
}

}  // namespace
}  // namespace apptest
