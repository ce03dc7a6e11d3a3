/*
 * Keeps the layer selector's three-level state: the selection at each level drives Rebuild, which
 * asks the engine to fill each level's list of layers. Layout places the listed layers in rows of
 * kColumns cells and narrows the row pitch when the rows would overrun m_iHeight. HitTest and
 * Click turn a point into a cell, select its layer, drop the deeper selections and rebuild the
 * lists. Serialize writes each selection as a class-type byte and an instance name, and on loading
 * looks the names up again in the engine.
 */
#include "velmLayerSelection.h"

#include <algorithm>

#include "QelMixerBase.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"
#include "mfc/cstring.h"

namespace {

// Rows needed for count cells, never fewer than one; with 6 columns, 7 cells give (7 + 5) / 6 = 2
// rows and 0 cells give 1.
int RowsOf(int count) { return std::max(1, (count + velmLayerSelection::kColumns - 1) / velmLayerSelection::kColumns); }

}  // namespace

bool velmLayerSelection::IsVisible(CQelALTShortCutBaseManager* layer, int pos) {
  if (!layer) return false;
  // Class type 1 is taken as a mixer; any other type is cast to a render layer.
  if (layer->GetClassType() == 1) return static_cast<CQelMixerBase*>(layer)->IsVisible(pos);
  return static_cast<CQelRenderBase*>(layer)->IsVisible(pos);
}

void velmLayerSelection::Show(CQelALTShortCutBaseManager* layer, int pos, bool show) {
  if (!layer) return;
  if (layer->GetClassType() == 1)
    static_cast<CQelMixerBase*>(layer)->Show(pos, show);
  else
    static_cast<CQelRenderBase*>(layer)->Show(pos, show);
}

void velmLayerSelection::Rebuild() {
  // The lists are emptied first, so without an engine every level shows nothing.
  for (CPtrList& list : m_lists) list.RemoveAll();
  if (!m_pEngine) return;
  // The engine fills the level where the path ends, so the path grows one level at a time.
  CQelALTShortCutBaseManager* path[kLevels] = {nullptr, nullptr, nullptr};
  for (int level = 0; level < kLevels; ++level) {
    // The first pass, with an empty path, fills level 0; then path[0] takes the level-0 selection
    // and the next pass fills level 1, and so on. A null selection ends the loop, so the levels
    // below it stay empty.
    m_pEngine->MakePluginsLayerList(path, m_lists);
    path[level] = m_pSelected[level];
    if (!path[level]) break;
  }
}

void velmLayerSelection::Reset() {
  for (auto*& selected : m_pSelected) selected = nullptr;
  Rebuild();
}

std::vector<velmLayerSelection::Cell> velmLayerSelection::Layout() const {
  // An empty level takes no room.
  int rows = 0, levels = 0;
  for (const CPtrList& list : m_lists)
    if (!list.IsEmpty()) rows += RowsOf(list.GetCount()), ++levels;
  // Every further row at the usual pitch when they fit; otherwise closer, so that none leaves
  // the pane.
  const int extra = rows - levels;
  // Height left once each level's first row and the gaps between levels are taken. With the
  // default 190, three levels and 9 rows in all, room is 190 - 7 - 96 - 14 = 73.
  const int room = m_iHeight - kTop - levels * kCellSize - std::max(0, levels - 1) * kLevelGap;
  int pitch = kRowPitch;
  // In that example, 6 extra rows at 36 need 216 > 73, so pitch becomes max(4, 73 / 6) = 12. The
  // floor of 4 keeps rows apart even when they still overrun.
  if (extra > 0 && extra * kRowPitch > room) pitch = std::max(4, room / extra);

  std::vector<Cell> cells;
  int top = kTop;
  for (int level = 0; level < kLevels; ++level) {
    if (m_lists[level].IsEmpty()) continue;
    const int count = m_lists[level].GetCount();
    int index = 0;
    for (void* item : m_lists[level]) {
      const int column = index % kColumns, row = index / kColumns;
      // Only the last row of a level is drawn at full height; a row with another row below keeps
      // min(32, pitch) in sight.
      const int height = index + kColumns < count ? std::min(kCellSize, pitch) : kCellSize;
      cells.push_back({level, index, static_cast<CQelALTShortCutBaseManager*>(item), kLeft + column * kColumnPitch,
                       top + row * pitch, height});
      ++index;
    }
    // The next level starts below this one; 14 cells at pitch 12 move top down by 2 * 12 + 32 + 7
    // = 63.
    top += (RowsOf(index) - 1) * pitch + kCellSize + kLevelGap;
  }
  return cells;
}

const velmLayerSelection::Cell* velmLayerSelection::HitTest(const std::vector<Cell>& cells, int x, int y) const {
  // The last cell drawn is the one seen where cells overlap.
  for (auto it = cells.rbegin(); it != cells.rend(); ++it)
    if (x >= it->left && x < it->left + kCellSize && y >= it->top && y < it->top + kCellSize) return &*it;
  // The hit area is the full 32-pixel square even where the cell's drawn height is cut.
  return nullptr;
}

velmLayerSelection::ClickResult velmLayerSelection::Click(int x, int y, bool doubleClick, int pos) {
  ClickResult result;
  // The cells are laid out again from the current lists, so a click matches what Layout gives for
  // them now.
  const std::vector<Cell> cells = Layout();
  const Cell* cell = HitTest(cells, x, y);
  if (!cell) return result;
  result.layer = cell->layer;
  result.level = cell->level;
  m_pSelected[cell->level] = cell->layer;
  if (doubleClick) {
    Show(cell->layer, pos, !IsVisible(cell->layer, pos));
    result.toggled = true;
  }
  // Deeper selections belonged to the old parent's lists, so they are dropped before Rebuild
  // refills those levels.
  for (int level = cell->level + 1; level < kLevels; ++level) m_pSelected[level] = nullptr;
  Rebuild();
  return result;
}

void velmLayerSelection::Serialize(CArchive& ar, bool apply, CQelALTShortCutBaseManager** selected) {
  if (ar.IsStoring()) {
    for (CQelALTShortCutBaseManager* layer : m_pSelected) {
      if (!layer) {
        // An empty level is a single kNothing byte with no name after it.
        ar << kNothing;
        continue;
      }
      ar << layer->GetClassType();
      ar << CString(layer->GetInstanceID());
    }
    return;
  }
  BYTE types[kLevels];
  CString names[kLevels];
  for (int level = 0; level < kLevels; ++level) {
    ar >> types[level];
    // A name is read only after a type other than kNothing, which matches how the block is stored.
    if (types[level] != kNothing) ar >> names[level];
  }
  // The whole block has been read by now, so the archive is past it whether or not it is applied.
  if (!apply) return;
  CQelALTShortCutBaseManager* deepest = nullptr;
  for (int level = 0; level < kLevels; ++level) {
    m_pSelected[level] = nullptr;
    if (types[level] == kNothing || !m_pEngine) continue;
    if (types[level] == 0)
      m_pSelected[level] = m_pEngine->QueryRender(names[level]);
    else
      m_pSelected[level] = m_pEngine->QueryMixer(names[level]);
    // Holds the lookup result for the deepest level stored with a name; it is null when no layer
    // bears that name.
    deepest = m_pSelected[level];
  }
  Rebuild();
  if (selected) *selected = deepest;
}
