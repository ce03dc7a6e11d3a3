// The shared seam and Qt's dialogs behind it, driven offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <functional>

#include "uiservices/QtUIServices.h"
#include "uiservices/UIServices.h"

namespace {

// A single QApplication is made on the first call and kept for the whole process. argc and argv
// are static because the application keeps referring to them. The offscreen platform is set before
// construction, so dialogs open without a display.
QApplication& App() {
  static int argc = 1;
  static char name[] = "test_platform_uiservices";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QApplication(argc, argv);
  }();
  return *app;
}

// Runs what to do with the modal dialog as soon as it is up.
void WhenModal(std::function<void(QWidget*)> act) {
  // A zero-delay timer fires only once an event loop runs, which is the modal dialog's own loop
  // started by the call under test. So WhenModal must be called before that call, and a failed
  // ASSERT only leaves the callback.
  QTimer::singleShot(0, [act] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_NE(nullptr, modal);
    act(modal);
  });
}

class Recorder : public IUIServices {
 public:
  int MessageBox(const std::string&, const std::string&, UINT) override { return IDOK; }
  bool Confirm(const std::string&, bool, bool&) override { return true; }
  std::string ChooseFile(const UIFileRequest& request) override {
    requests.push_back(request);
    return "/chosen";
  }
  std::string BrowseFolder(const std::string&, const std::string&) override { return {}; }
  bool OpenURL(const std::string&) override { return false; }
  std::vector<UIFileRequest> requests;
};

class UIServicesTest : public testing::Test {
 protected:
  void SetUp() override { App(); }
  void TearDown() override { SetUIServices(nullptr); }
  QTemporaryDir dir;
};

TEST_F(UIServicesTest, AScriptStandsInUntilQtIsPutBack) {
  Recorder script;
  SetUIServices(&script);
  EXPECT_EQ(&script, &UIServices());
  // The plain choosers keep the kit's labels and add no extension.
  EXPECT_EQ("/chosen", UIServices().OpenFileName("開く", "/show", "*.snf"));
  EXPECT_EQ("/chosen", UIServices().SaveFileName("保存", "/show/a.snf", "*.snf"));
  ASSERT_EQ(2u, script.requests.size());
  EXPECT_FALSE(script.requests[0].save);
  EXPECT_TRUE(script.requests[1].save);
  for (const UIFileRequest& r : script.requests) {
    EXPECT_FALSE(r.labelsAsWritten);
    EXPECT_EQ("", r.defaultSuffix);
    EXPECT_EQ("*.snf", r.filter);
  }
  EXPECT_EQ("/show/a.snf", script.requests[1].initial);
  SetUIServices(nullptr);
  EXPECT_NE(nullptr, dynamic_cast<CQtUIServices*>(&UIServices()));
}

TEST_F(UIServicesTest, FileChooserLabelsAreTheKitsOrAsWritten) {
  struct Case {
    bool asWritten;
    const char* filter;
    QStringList labels;
  };
  // In the kit's mode each filter item is shown whole, pattern included. When labels are as
  // written, only the trailing pattern is dropped: "DXF 形式（*.dxf) (*.dxf)" shows as "DXF
  // 形式（*.dxf)".
  const Case cases[] = {
      {false, "ｻｳﾝﾄﾞﾌｧｲﾙ (*.wav);;全てのﾌｧｲﾙ (*.*)", {"ｻｳﾝﾄﾞﾌｧｲﾙ (*.wav)", "全てのﾌｧｲﾙ (*.*)"}},
      {true, "DXF 形式（*.dxf) (*.dxf);;X 形式 (*.x) (*.x)", {"DXF 形式（*.dxf)", "X 形式 (*.x)"}},
  };
  for (const Case& c : cases) {
    UIFileRequest request;
    request.filter = c.filter;
    request.labelsAsWritten = c.asWritten;
    QFileDialog dialog(nullptr, "", dir.path(), QString::fromUtf8(c.filter));
    // A widget dialog is forced, since only it has the "fileTypeCombo" child read below.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    CQtUIServices::ConfigureFileDialog(dialog, request);
    auto* types = dialog.findChild<QComboBox*>("fileTypeCombo");
    ASSERT_NE(nullptr, types);
    QStringList shown;
    for (int i = 0; i < types->count(); ++i) shown << types->itemText(i);
    EXPECT_EQ(c.labels, shown) << c.filter;
  }
}

TEST_F(UIServicesTest, SaveChooserGivesATypedNameItsDefaultSuffixAndCancelGivesNothing) {
  CQtUIServices qt;
  UIFileRequest request;
  request.save = true;
  request.initial = dir.path().toStdString();
  request.filter = "Qmx (*.qmx)";
  request.defaultSuffix = "qmx";
  WhenModal([](QWidget* modal) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(QFileDialog::AcceptSave, dialog->acceptMode());
    dialog->selectFile("model");
    // Queued, so accept runs from the dialog's loop after the typed name is taken. The chooser
    // then adds the "qmx" suffix, giving model.qmx inside the temporary folder.
    QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
  });
  EXPECT_EQ(QDir(dir.path()).filePath("model.qmx").toStdString(), qt.ChooseFile(request));
  request.save = false;
  // Rejecting the open dialog must give an empty path.
  WhenModal([](QWidget* modal) { static_cast<QDialog*>(modal)->reject(); });
  EXPECT_EQ("", qt.ChooseFile(request));
}

TEST_F(UIServicesTest, PlainConfirmationOffersCancelOnlyWhenItIsNoNotice) {
  struct Case {
    bool notice;
    const char* press;  // the button pressed
    QStringList buttons;
    bool accepted;
  };
  const Case cases[] = {
      {true, "OK", {"OK"}, true},
      {false, "キャンセル", {"OK", "キャンセル"}, false},
      {false, "OK", {"OK", "キャンセル"}, true},
  };
  CQtUIServices qt;
  for (const Case& c : cases) {
    QStringList shown;
    WhenModal([&](QWidget* modal) {
      auto* box = qobject_cast<QMessageBox*>(modal);
      ASSERT_NE(nullptr, box);
      // Falls back to the first button if no text matches.
      QAbstractButton* press = box->buttons().front();
      for (QAbstractButton* button : box->buttons()) {
        shown << button->text();
        if (button->text() == QString::fromUtf8(c.press)) press = button;
      }
      press->click();
    });
    // Starts true, so the check below proves Confirm writes false back in every case.
    bool dontShowAgain = true;
    EXPECT_EQ(c.accepted, qt.Confirm("読み込みますか？", c.notice, dontShowAgain)) << c.press;
    EXPECT_FALSE(dontShowAgain);
    // Both lists are sorted, so only which buttons are shown is checked, not their order.
    shown.sort();
    QStringList expected = c.buttons;
    expected.sort();
    EXPECT_EQ(expected, shown);
  }
}

// A program that gives its folder browser a status line sees it follow the folder.
class WithStatus : public CQtUIServices {
 protected:
  // Wraps the path in brackets. With initial as the folder, the browser must show a label equal to
  // status.
  std::string FolderStatus(const std::string& path) const override { return "[" + path + "]"; }
};

TEST_F(UIServicesTest, FolderBrowserCarriesTheProgramsStatusLineOnlyWhenItHasOne) {
  const std::string initial = dir.path().toStdString();
  const QString status = QString::fromStdString("[" + initial + "]");
  auto labelShown = [&](CQtUIServices& services) {
    bool shown = false;
    WhenModal([&](QWidget* modal) {
      // Once a matching label is found, shown stays true. The dialog is then rejected, so
      // BrowseFolder returns an empty string.
      for (const QLabel* label : modal->findChildren<QLabel*>()) shown = shown || label->text() == status;
      static_cast<QDialog*>(modal)->reject();
    });
    EXPECT_EQ("", services.BrowseFolder("ﾌｫﾙﾀﾞ", initial));
    return shown;
  };
  WithStatus program;
  EXPECT_TRUE(labelShown(program));
  CQtUIServices plain;
  EXPECT_FALSE(labelShown(plain));
}

}  // namespace
