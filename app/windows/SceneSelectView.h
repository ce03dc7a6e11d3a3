// The scene selector: the grid of the 36 scene slots, the store, clear and scene-menu buttons
// and the scene file's title; fills the scene-select window.
#pragma once

#include <QString>

#include "velmSkinPane.h"
#include "velmFrameServices.h"

class CSceneGridView;
class CSkinButton;

class CSceneSelectView : public velmSkinPane {
 public:
  enum { kStoreId = 1046, kClearId = 1047, kSceneMenuId = 1048 };

  // frame: what the pane asks of the main frame (none for a pane made alone).
  explicit CSceneSelectView(QWidget* parent, IvelmFrameServices* frame = nullptr);
  IvelmFrameServices* GetFrame() const { return m_pFrame; }

  // Selects slot through the grid and recalls it (the scene keys).
  void RecallSlot(int slot);
  int GetLastRecalledSlot() const { return m_iLastRecalled; }
  // The bank or the take state changed: the grid and the buttons show it.
  void Refresh();
  // The scene file's title (none: no title); keep leaves the selection.
  void SetFileName(const char* path, bool keep);
  const QString& GetTitle() const { return m_strTitle; }

  void OnStore();
  void OnClear();
  void OnSceneMenu();
  // Store and clear: only at rest and with a slot selected.
  void UpdateButtons();

  CSceneGridView* GetGrid() const { return m_pGrid; }
  CSkinButton* GetStoreButton() const { return m_pStore; }
  CSkinButton* GetClearButton() const { return m_pClear; }
  CSkinButton* GetSceneMenuButton() const { return m_pSceneMenu; }

  static const QRect kTitleRect;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  IvelmFrameServices* m_pFrame = nullptr;
  CSceneGridView* m_pGrid = nullptr;
  CSkinButton* m_pStore = nullptr;
  CSkinButton* m_pClear = nullptr;
  CSkinButton* m_pSceneMenu = nullptr;
  QString m_strTitle;
  QFont m_titleFont;
  int m_iLastRecalled = -1;
};
