// The rows of the property editor: one row of 26 pixels per value of the selected layer, a label
// button with the value's name and a control by the value's kind. Edits go to the working pos
// and are reported to the main frame; the row whose label is checked is the selected row.
#pragma once

#include <QWidget>
#include <map>
#include <memory>
#include <vector>

#include "SkinLayout.h"
#include "velmValueControls.h"
#include "velmWorkingPos.h"
#include "velmFrameServices.h"

class CQelALTShortCutBaseManager;
class CQelValueBase;
class CSkinButton;
class velmEngineDoor;

struct CPropertyRow {
  CSkinButton* label = nullptr;
  QWidget* control = nullptr;  // none for a value no control shows
  CQelValueBase* value = nullptr;
};

class CPropertyView : public QWidget {
 public:
  static constexpr int kRowHeight = 26;
  static constexpr int kLabelWidth = 64;
  static constexpr int kWidth = 226;
  static constexpr int kHeight = 130;  // five rows
  // The view's background in the skin (the menu-bar offset included).
  static constexpr int kSkinX = skin::kPropertyView.x;
  static constexpr int kSkinY = skin::kPropertyView.y;

  // frame: what the pane asks of the main frame (none for a pane made alone).
  explicit CPropertyView(QWidget* parent, IvelmFrameServices* frame = nullptr);
  IvelmFrameServices* GetFrame() const { return m_pFrame; }
  ~CPropertyView() override;

  // Removes every row and adds the rows of the layer's groups; returns the number of rows.
  int Build(CQelALTShortCutBaseManager* layer);
  // Shows the value (every value for null) again at the working pos, with transition targets.
  void Refresh(CQelValueBase* value);
  // The value of the selected row, or null.
  CQelValueBase* GetSelectedValue() const { return m_pSelected ? m_pSelected->value : nullptr; }

  int GetRowCount() const { return static_cast<int>(m_rows.size()); }
  const CPropertyRow& GetRow(int index) const { return *m_rows[static_cast<size_t>(index)]; }
  const velmValueControls& GetControls() const { return m_controls; }

  // Whether a group's rows are shown: not the layer's own and media groups ("COMMON" in any case).
  static bool IsShownGroup(const char* name);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  IvelmFrameServices* m_pFrame = nullptr;
  // The engine's door: the output view's, else the show's (a pane made alone).
  velmEngineDoor* Door() const;
  void Clear();
  void AddRow(const velmValueControls::Reading& reading, const QRect& rect);
  void OnControl(QWidget* control);
  void SelectRow(CPropertyRow* row);

  velmValueControls m_controls;
  std::vector<std::unique_ptr<CPropertyRow>> m_rows;
  std::map<const QWidget*, CPropertyRow*> m_rowOf;
  CPropertyRow* m_pSelected = nullptr;
};
