/*
 * Skinned button that picks one of five strip cells by its state, builds its clickable mask from
 * the shape cell, and emits Command with its id on each click. Until SetSkin gives it a cell size,
 * it draws only its text. Radio buttons do their own grouping: they walk the parent's direct
 * CSkinButton children between group-start flags instead of using Qt's auto-exclusivity.
 */
#include "SkinButton.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

#include "velmSkin.h"

CSkinButton::CSkinButton(QWidget* parent, Kind kind, int id) : QAbstractButton(parent), m_kind(kind), m_id(id) {
  // Only the check and radio kinds toggle; SetCheck ignores push buttons for the same reason.
  setCheckable(kind != Push);
  // Exclusivity comes from UncheckGroupOthers and the group-start flags, not from Qt's rule that
  // spans all siblings.
  setAutoExclusive(false);
  // Hover follows every move over the button, not only drags.
  setMouseTracking(true);
  m_crNormalText = palette().color(QPalette::ButtonText);
  m_crActiveText = m_crNormalText;
  connect(this, &QAbstractButton::toggled, this, [this](bool on) {
    if (on && m_kind == Radio) UncheckGroupOthers();
  });
  // clicked is emitted after toggled, so a radio's group is already updated when Command arrives.
  connect(this, &QAbstractButton::clicked, this, [this] { emit Command(m_id, 0); });
}

QRegion CSkinButton::RegionFromShape(const QImage& shape) {
  QRegion region;
  if (shape.isNull()) return region;
  const QRgb white = qRgb(255, 255, 255);
  QList<QRect> runs;
  for (int y = 0; y < shape.height(); ++y) {
    int x = 0;
    // Alpha is forced opaque before comparing, so only the colour decides; a row W W B B B W gives
    // the run QRect(2, y, 3, 1).
    while (x < shape.width()) {
      while (x < shape.width() && (shape.pixel(x, y) | 0xFF000000u) == white) ++x;
      if (x >= shape.width()) break;
      const int start = x;
      while (x < shape.width() && (shape.pixel(x, y) | 0xFF000000u) != white) ++x;
      runs.push_back(QRect(start, y, x - start, 1));
    }
  }
  region.setRects(runs.constData(), static_cast<int>(runs.size()));
  return region;
}

void CSkinButton::SetSkin(const QPoint& origin, const QSize& cell) {
  m_origin = origin;
  m_cell = cell;
  // The shape is the fifth cell: origin (10, 0) with 20x20 cells reads it at x = 10 + 4*20 = 90.
  const QImage shape = velmSkin::Piece(QRect(QPoint(origin.x() + Shape * cell.width(), origin.y()), cell));
  // Without a skin there is no shape to go by: the whole cell stays clickable.
  m_region = shape.isNull() ? QRegion(QRect(QPoint(0, 0), cell)) : RegionFromShape(shape);
  m_bRegionEmpty = m_region.isEmpty();
  // An all-white shape leaves nothing to see or click.
  setAttribute(Qt::WA_TransparentForMouseEvents, m_bRegionEmpty);
  // A region that covers the whole cell needs no mask, so the mask is cleared rather than set.
  if (m_bRegionEmpty || m_region == QRegion(QRect(QPoint(0, 0), cell)))
    clearMask();
  else
    setMask(m_region);
  update();
}

QColor CSkinButton::SetTextColor(const QColor& colour) {
  const QColor previous = m_crNormalText;
  m_crNormalText = colour;
  update();
  return previous;
}

void CSkinButton::SetCheck(int check) {
  if (m_kind == Push) return;
  setChecked(check != 0);
  update();
}

CSkinButton::Cell CSkinButton::CurrentCell() const {
  if (!isEnabled()) return Disabled;
  // Disabled wins over pressed, and a checked check or radio button shows the pressed cell; hover
  // comes last.
  if (isDown() || isChecked()) return Pressed;
  if (m_bHover) return Hover;
  return Normal;
}

QSize CSkinButton::sizeHint() const { return m_cell.isValid() ? m_cell : QSize(20, 20); }

void CSkinButton::paintEvent(QPaintEvent*) {
  if (m_bRegionEmpty) return;
  QPainter painter(this);
  const Cell cell = CurrentCell();
  const QRect area = rect();
  // The drawn area is bounded to one cell so a larger widget never shows the neighbouring cell;
  // the cell index picks the x offset in the strip.
  if (m_cell.isValid())
    velmSkin::Draw(painter, QRect(QPoint(0, 0), area.size().boundedTo(m_cell)), m_origin.x() + cell * m_cell.width(),
                   m_origin.y());
  const QString label = text();
  if (label.isEmpty()) return;
  painter.setFont(font());
  const QRect textArea = area.adjusted(2, 0, -2, 0);
  const int flags = Qt::AlignCenter | Qt::TextSingleLine;
  switch (cell) {
    case Disabled:
      // Disabled text is embossed: a light copy first, then the disabled colour one pixel up and
      // to the left.
      painter.setPen(palette().color(QPalette::Light));
      painter.drawText(textArea, flags, label);
      painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
      painter.drawText(textArea.translated(-1, -1), flags, label);
      break;
    case Pressed:
      painter.setPen(m_crActiveText);
      // Pressed text shifts one pixel down and right in m_crActiveText, which starts out equal to
      // the normal colour.
      painter.drawText(textArea.translated(1, 1), flags, label);
      break;
    default:
      painter.setPen(m_crNormalText);
      painter.drawText(textArea, flags, label);
      break;
  }
}

bool CSkinButton::hitButton(const QPoint& pos) const {
  if (m_bRegionEmpty) return false;
  // With no mask the whole rectangle is clickable; otherwise only the shape region is.
  return mask().isEmpty() ? rect().contains(pos) : mask().contains(pos);
}

// A click never unchecks a radio button; only another button in its group does.
void CSkinButton::nextCheckState() {
  if (m_kind == Radio)
    setChecked(true);
  else
    QAbstractButton::nextCheckState();
}

void CSkinButton::mousePressEvent(QMouseEvent* event) {
  // Pressing drops the hover look so that the pressed cell shows.
  m_bHover = false;
  QAbstractButton::mousePressEvent(event);
}

void CSkinButton::mouseMoveEvent(QMouseEvent* event) {
  // Hover turns on only while no mouse button is held and the pointer is over the clickable shape;
  // it is cleared on a press and on leaving.
  if (!m_bHover && event->buttons() == Qt::NoButton && hitButton(event->position().toPoint())) {
    m_bHover = true;
    update();
  }
  QAbstractButton::mouseMoveEvent(event);
}

void CSkinButton::leaveEvent(QEvent* event) {
  if (m_bHover) {
    m_bHover = false;
    update();
  }
  QAbstractButton::leaveEvent(event);
}

void CSkinButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) update();
  QAbstractButton::changeEvent(event);
}

void CSkinButton::UncheckGroupOthers() {
  QWidget* parent = parentWidget();
  if (!parent) return;
  const QList<CSkinButton*> siblings = parent->findChildren<CSkinButton*>(Qt::FindDirectChildrenOnly);
  const qsizetype self = siblings.indexOf(this);
  if (self < 0) return;
  // The group runs back from self to the nearest group start (or the first child) and forward to
  // just before the next one: with siblings A(start) B C D(start), for C the group is A, B, C.
  qsizetype first = self;
  while (first > 0 && !siblings[first]->m_bGroupStart) --first;
  qsizetype end = self + 1;
  while (end < siblings.size() && !siblings[end]->m_bGroupStart) ++end;
  for (qsizetype i = first; i < end; ++i) {
    CSkinButton* other = siblings[i];
    if (other == this || !other->isChecked()) continue;
    other->setChecked(false);
    other->update();
  }
}
