// What the layer selector shows and chooses, apart from its window: the selected layer of each of
// the three levels, the layers each level lists, where every icon cell is drawn, which cell a
// click falls in, and the layer-selection block of a scene snapshot.
#pragma once

#include <vector>

#include "SkinLayout.h"
#include "mfc/carchive.h"
#include "mfc/cptrlist.h"
#include "win/types.h"

class CQelALTShortCutBaseManager;
class CQelRenderEngine;

class velmLayerSelection {
 public:
  static constexpr int kLevels = 3;
  static constexpr int kCellSize = 32;
  static constexpr int kColumnPitch = skin::kLayerPitch;
  static constexpr int kRowPitch = 36;
  static constexpr int kColumns = 6;
  static constexpr int kLeft = skin::kLayerCellX;
  static constexpr int kTop = 7;
  static constexpr int kLevelGap = 7;  // between the last row of a level and the next level
  static constexpr BYTE kNothing = 255;

  struct Cell {
    int level;
    int index;
    CQelALTShortCutBaseManager* layer;
    int left, top;  // the 32 x 32 square
    // How much of the square stays in sight: rows drawn closer together than a cell is tall
    // cover the bottom of the row above.
    int height;
  };

  // What a click did; layer is null when it fell outside every cell.
  struct ClickResult {
    CQelALTShortCutBaseManager* layer = nullptr;
    int level = -1;
    bool toggled = false;
  };

  explicit velmLayerSelection(CQelRenderEngine* engine = nullptr) : m_pEngine(engine) {}
  void SetEngine(CQelRenderEngine* engine) { m_pEngine = engine; }
  CQelRenderEngine* GetEngine() const { return m_pEngine; }
  // The pane's height: rows that would not fit are drawn closer together.
  void SetHeight(int height) { m_iHeight = height; }

  // A left click (double: also switches the layer's visibility on pos) at (x, y).
  ClickResult Click(int x, int y, bool doubleClick, int pos);
  // Clears the three selections and rebuilds the lists.
  void Reset();
  // Fills the three lists from the selections, level by level.
  void Rebuild();

  CQelALTShortCutBaseManager* GetSelection(int level) const { return m_pSelected[level]; }
  const CPtrList& GetList(int level) const { return m_lists[level]; }
  // Every icon cell in painting order; each level begins below the rows of the level above, and
  // an empty level takes no room.
  std::vector<Cell> Layout() const;
  // The cell drawn on top at (x, y), or null.
  const Cell* HitTest(const std::vector<Cell>& cells, int x, int y) const;

  static bool IsVisible(CQelALTShortCutBaseManager* layer, int pos);
  static void Show(CQelALTShortCutBaseManager* layer, int pos, bool show);

  // The layer-selection block. Loading reads the whole block first; with apply the named layers
  // become the selections (a name no layer bears leaves its level empty), the lists are rebuilt
  // and the layer of the deepest level read with a name is returned through selected.
  void Serialize(CArchive& ar, bool apply, CQelALTShortCutBaseManager** selected = nullptr);

 private:
  CQelRenderEngine* m_pEngine;
  CQelALTShortCutBaseManager* m_pSelected[kLevels] = {nullptr, nullptr, nullptr};
  CPtrList m_lists[kLevels];
  int m_iHeight = 190;
};
