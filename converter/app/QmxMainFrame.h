// The converter's main window: a fixed-size frame around the form, the file menu with its
// recent-file list, and the idle loop that keeps the preview turning.
// The class keeps its designed name, which the program's frame shares: the two are never linked
// into one binary, and the header's own name keeps every include unambiguous.
#pragma once

#include <QMainWindow>
#include <QPixmap>
#include <string>
#include <vector>

class QAction;
class QMenu;
class CQel3DModelConvertView;

class CMainFrame : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr int kRecentFiles = 4;

  // profilePath: the INI file of the recent-file list (empty: QmxConvert.ini beside the program).
  explicit CMainFrame(std::string profilePath = {});
  ~CMainFrame() override;

  // Builds the form and the preview; false when the Direct3D preview cannot be made.
  bool Create();

  void OnFileOpen();    // 57601
  void OnSaveQmx();     // 32772
  void OnOpenQmx();     // 32771
  void OnAppAbout();    // 57664
  // The mark the about box shows.
  static QPixmap ProgramIcon();
  // The recent-file menu item for a path: numbered, shortened, "&" kept as a character.
  static QString RecentMenuText(int index, const std::string& path);
  // Opens a file by its extension (.dxf, .x or .qmx); true when a model was loaded.
  bool OpenFile(const std::string& path);
  // One frame of the preview while it exists; the idle loop calls this.
  void OnIdle();

  const std::vector<std::string>& RecentFiles() const { return m_RecentFiles; }

  CQel3DModelConvertView* m_pView = nullptr;
  QAction* m_pSaveAction = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  bool OpenDxfOrX(const std::string& path);
  bool OpenQmxFile(const std::string& path);
  void AddToRecentFileList(const std::string& path);
  void LoadRecentFileList();
  void SaveRecentFileList() const;
  void RebuildRecentMenu();
  void UpdateActions();

  std::string m_ProfilePath;
  std::vector<std::string> m_RecentFiles;
  QMenu* m_pFileMenu = nullptr;
  QAction* m_pRecentSeparator = nullptr;
  QAction* m_pExitAction = nullptr;
  std::vector<QAction*> m_RecentActions;
};
