// The media pane: the media categories, the thumbnail grid of the current category's slots
// and the media set file's name.
#pragma once

#include <QFont>
#include <QString>

#include "MediaManager.h"
#include "velmSkinPane.h"
#include "velmFrameServices.h"

class CMediaGridView;
class CSkinButton;
class QPainter;

class CMediaView : public velmSkinPane {
 public:
  static constexpr int kCategories = 8;
  static constexpr int kFirstCategoryId = 50000;
  static constexpr int kMediaMenuId = 1050;
  // The texture slots that hold the live textures: never replaced or deleted.
  static constexpr int kTextureCategory = 4;
  static constexpr int kFirstLiveTexture = 23;
  static const char* const kCategoryNames[kCategories];
  // Each category's file patterns, separated by "|".
  static const char* const kCategoryPatterns[kCategories];

  // frame: what the pane asks of the main frame (none for a pane made alone).
  explicit CMediaView(QWidget* parent, IvelmFrameServices* frame = nullptr);
  IvelmFrameServices* GetFrame() const { return m_pFrame; }

  // The menu button and the grid.
  void PlaceMenuButton();
  // Shows one button per media category of the selected layer and selects the first.
  void LayoutCategories();
  void SelectCategory(int category);
  int GetCategory() const { return m_iCategory; }
  // The media set file's name (none: no name); keep leaves the category buttons as they are.
  void SetFileName(const char* path, bool keep);
  const QString& GetTitle() const { return m_strTitle; }
  // The current layer or the play mode changed: the grid shows the slots in use again.
  void Refresh();
  // The commands of the "Media" popup (replace, delete, reload, defaults) are the pane's own.
  bool IsCommandEnabled(unsigned int id) const;
  void OnCommand(unsigned int id);
  void OnReplace();
  void OnDelete();
  void OnReload();
  void OnReset();
  bool IsModified() const { return m_bModified; }
  void SetModified(bool modified) { m_bModified = modified; }

  // The Qt filter of the replace dialog for a category.
  static QString ReplaceFilter(int category);
  // The category's thumbnails at the grid's origin.
  void DrawThumbnails(QPainter& painter, int category) const;

  CMediaGridView* GetGrid() const { return m_pGrid; }
  CSkinButton* GetCategoryButton(int category) const { return m_pCategory[category]; }
  CSkinButton* GetMenuButton() const { return m_pMenuButton; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  IvelmFrameServices* m_pFrame = nullptr;
  // Replaces the selected slot with path (empty: deletes it).
  MediaManager::EntryChange SetEntry(const char* path);
  void AfterReload(bool ok);

  CSkinButton* m_pCategory[kCategories] = {};
  CSkinButton* m_pMenuButton = nullptr;
  CMediaGridView* m_pGrid = nullptr;
  int m_iCategory = -1;
  const void* m_pLaidOutLayer = nullptr;
  bool m_bModified = false;
  QString m_strTitle;
  QFont m_titleFont;
};
