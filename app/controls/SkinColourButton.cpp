/*
 * Skinned colour button that paints a background piece, a state-indexed arrow and a swatch of the
 * current colour. A click builds a palette popup whose swatches, or the standard colour dialog
 * behind its More button, end in AcceptColour, which stores the colour and emits SelEndOK. A
 * guarded pointer tracks the popup, so only one exists at a time.
 */
#include "SkinColourButton.h"

#include <QColorDialog>
#include <QGridLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "velmSkin.h"

namespace {

// The palette of the popup: eight columns of five shades.
constexpr QRgb kPalette[40] = {
    0x000000, 0x993300, 0x333300, 0x003300, 0x003366, 0x000080, 0x333399, 0x333333,
    0x800000, 0xFF6600, 0x808000, 0x008000, 0x008080, 0x0000FF, 0x666699, 0x808080,
    0xFF0000, 0xFF9900, 0x99CC00, 0x339966, 0x33CCCC, 0x3366FF, 0x800080, 0x999999,
    0xFF00FF, 0xFFCC00, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x00CCFF, 0x993366, 0xC0C0C0,
    0xFF99CC, 0xFFCC99, 0xFFFF99, 0xCCFFCC, 0xCCFFFF, 0x99CCFF, 0xCC99FF, 0xFFFFFF,
};

}  // namespace

CSkinColourButton::CSkinColourButton(QWidget* parent, int id) : QAbstractButton(parent), m_id(id) {
  setMouseTracking(true);
  connect(this, &QAbstractButton::clicked, this, &CSkinColourButton::OpenPopup);
}

// The guarded pointer is already null if the popup closed and deleted itself.
CSkinColourButton::~CSkinColourButton() { delete m_pPopup; }

void CSkinColourButton::SetSkin(const QRect& background, const QPoint& arrow, const QSize& size) {
  m_background = background;
  m_arrow = arrow;
  m_arrowSize = size;
  if (background.height() > 0) setFixedHeight(background.height());
  // Room for the arrow at both ends, as the picker sizes itself.
  const int edge = 2;
  // The arrow unit is the larger of ten pixels and the arrow's sides: a 9x7 arrow gives s = 10 and
  // a minimum width of 2*(2+10) = 24.
  const int s = std::max({5 * edge, size.width(), size.height()});
  setMinimumWidth(2 * (edge + s));
  update();
}

void CSkinColourButton::SetColour(const QColor& colour) {
  m_colour = colour;
  update();
}

QRect CSkinColourButton::ArrowRect() const { return QRect(QPoint(width() - 40, 4), m_arrowSize); }

QRect CSkinColourButton::SwatchRect() const { return rect().adjusted(23, 8, -48, -7); }

QSize CSkinColourButton::sizeHint() const {
  return m_background.isValid() ? m_background.size() : QSize(120, 26);
}

void CSkinColourButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  velmSkin::Draw(painter, rect(), m_background.x(), m_background.y());
  // Arrow states sit side by side: 0 normal, 1 hover, 2 pressed, each one arrow width further
  // right.
  const int state = isDown() ? 2 : (m_bHover ? 1 : 0);
  velmSkin::Draw(painter, ArrowRect(), m_arrow.x() + state * m_arrowSize.width(), m_arrow.y());
  const QRect swatch = SwatchRect();
  // A disabled button shows its colour at half brightness.
  if (swatch.isValid()) painter.fillRect(swatch, isEnabled() ? m_colour : m_colour.darker(200));
}

void CSkinColourButton::mouseMoveEvent(QMouseEvent* event) {
  if (!m_bHover) {
    m_bHover = true;
    update(ArrowRect());
  }
  QAbstractButton::mouseMoveEvent(event);
}

void CSkinColourButton::leaveEvent(QEvent* event) {
  if (m_bHover) {
    m_bHover = false;
    update(ArrowRect());
  }
  QAbstractButton::leaveEvent(event);
}

void CSkinColourButton::AcceptColour(const QColor& colour) {
  if (m_pPopup) m_pPopup->close();
  SetColour(colour);
  emit SelEndOK(m_id);
}

void CSkinColourButton::OpenPopup() {
  // Any popup still open is destroyed first, so only one exists.
  delete m_pPopup;
  auto* popup = new QWidget(this, Qt::Popup);
  // Closing deletes the popup, which in turn nulls m_pPopup.
  popup->setAttribute(Qt::WA_DeleteOnClose);
  auto* column = new QVBoxLayout(popup);
  column->setContentsMargins(4, 4, 4, 4);
  column->setSpacing(4);
  auto* grid = new QGridLayout;
  grid->setSpacing(2);
  for (int i = 0; i < 40; ++i) {
    const QColor colour = QColor::fromRgb(kPalette[i]);
    auto* swatch = new QPushButton(popup);
    swatch->setFixedSize(18, 18);
    swatch->setFlat(true);
    swatch->setToolTip(colour.name());
    // The swatch of the current colour gets a white frame; the others get a dark one.
    swatch->setStyleSheet(QString("background: %1; border: 1px solid %2;")
                              .arg(colour.name(), colour == m_colour ? "#ffffff" : "#404040"));
    connect(swatch, &QPushButton::clicked, this, [this, colour] { AcceptColour(colour); });
    // Eight swatches per row: index 13 lands in row 1, column 5.
    grid->addWidget(swatch, i / 8, i % 8);
  }
  column->addLayout(grid);
  auto* more = new QPushButton(tr("More Colours..."), popup);
  connect(more, &QPushButton::clicked, this, [this] {
    // The popup closes before the modal dialog opens; a cancelled dialog returns an invalid colour
    // and changes nothing.
    if (m_pPopup) m_pPopup->close();
    const QColor chosen = QColorDialog::getColor(m_colour, window());
    if (chosen.isValid()) AcceptColour(chosen);
  });
  column->addWidget(more);
  m_pPopup = popup;
  popup->adjustSize();
  // The popup opens just below the button's bottom-left corner.
  popup->move(mapToGlobal(QPoint(0, height())));
  popup->show();
}
