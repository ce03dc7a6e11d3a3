#include "PropertyView.h"

#include <QPaintEvent>
#include <QPainter>
#include <cctype>
#include <string>

#include "MainFrame.h"
#include "velmScreenView.h"
#include "QelALTShortCutBaseManager.h"
#include "QelParameter.h"
#include "QelValueBase.h"
#include "SkinButton.h"
#include "velmSkin.h"

CPropertyView::CPropertyView(QWidget* parent, IvelmFrameServices* frame)
    : QWidget(parent), m_controls(this, [this](QWidget* control) { OnControl(control); }) {
  m_pFrame = frame;
  setObjectName("propertyview");
  setAttribute(Qt::WA_OpaquePaintEvent);
}

CPropertyView::~CPropertyView() = default;

bool CPropertyView::IsShownGroup(const char* name) {
  std::string upper = name ? name : "";
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper.find("COMMON") == std::string::npos;
}

void CPropertyView::Clear() {
  for (auto& row : m_rows) {
    m_controls.Release(row->label);
    m_controls.Release(row->control);
  }
  m_rows.clear();
  m_rowOf.clear();
  m_pSelected = nullptr;
}

int CPropertyView::Build(CQelALTShortCutBaseManager* layer) {
  Clear();
  if (!layer) return 0;
  int top = 0;
  for (auto [name, item] : *layer->GetParameterMap()) {
    auto* group = static_cast<CQelParameter*>(item);
    if (!group || !IsShownGroup(name) || group->GetValueNum() == 0) continue;
    for (int i = 0; i < group->GetValueNum(); ++i) {
      if (CQelValueBase* value = group->GetVariable(i)) AddRow(value, QRect(0, top, width(), kRowHeight));
      top += kRowHeight;
    }
  }
  return GetRowCount();
}

void CPropertyView::AddRow(CQelValueBase* value, const QRect& rect) {
  auto row = std::make_unique<CPropertyRow>();
  row->value = value;
  row->label = m_controls.AcquireLabel(QString::fromUtf8(value->GetPropertyName()),
                                       QRect(rect.left(), rect.top(), kLabelWidth, rect.height()));
  row->control = m_controls.Acquire(
      value, QRect(kLabelWidth, rect.top(), rect.width() - 1 - kLabelWidth, rect.height()), velmWorkingPos());
  m_rowOf[row->label] = row.get();
  if (row->control) m_rowOf[row->control] = row.get();
  m_rows.push_back(std::move(row));
}

void CPropertyView::SelectRow(CPropertyRow* row) {
  if (row != m_pSelected) {
    if (m_pSelected) m_pSelected->label->SetCheck(0);
    m_pSelected = row;
    row->label->SetCheck(1);
  } else if (!row->label->GetCheck()) {
    m_pSelected = nullptr;
  }
}

void CPropertyView::OnControl(QWidget* control) {
  const auto found = m_rowOf.find(control);
  if (found == m_rowOf.end()) return;
  CPropertyRow* row = found->second;
  SelectRow(row);
  if (control == row->label) return;
  velmValueControls::Apply(control, row->value, velmWorkingPos(),
                           velmEngineDoorOf(m_pFrame));
  if (m_pFrame)
    m_pFrame->OnValueChanged(row->value);
  else
    Refresh(row->value);
}

void CPropertyView::Refresh(CQelValueBase* value) {
  const int pos = velmWorkingPos();
  for (auto& row : m_rows)
    if (!value || row->value == value) m_controls.Show(row->control, row->value, pos, true);
}

void CPropertyView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect clip = event->rect();
  velmSkin::Draw(painter, clip, kSkinX + clip.x(), kSkinY + clip.y());
}
