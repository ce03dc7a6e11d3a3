#include "velmDialogLayout.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "velmUIServices.h"
#include "win/gdi/gdi_font.h"

namespace {

// The dialog units' base in pixels, taken as the system takes it from the dialog font: the mean
// advance of the 52 Latin letters (rounded) and the character cell's height. A font that stands
// in for the face the dialogs were laid out with thus gets room for its own text.
struct BaseUnits {
  int x;
  int y;
};

const BaseUnits& Base() {
  static const BaseUnits base = [] {
    const QFontMetrics metrics(velmDialogFont());
    const int letters = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    return BaseUnits{std::max(1, (letters + 26) / 52), std::max(1, metrics.height())};
  }();
  return base;
}

int MapX(int units) { return units * Base().x / 4; }
int MapY(int units) { return units * Base().y / 8; }

}  // namespace

QFont velmDialogFont() {
  // The face is not installed here; its metric-compatible stand-in, the one the GDI text takes,
  // keeps Latin and kana widths as the dialogs were laid out for (a plain fontconfig match would
  // take a wider Latin face).
  static const char* const kFace = "ＭＳ Ｐゴシック";
  static const bool substituted = [] {
    if (const char* installed = win::gdi::InstalledFaceFor(kFace))
      QFont::insertSubstitution(QString::fromUtf8(kFace), QString::fromUtf8(installed));
    return true;
  }();
  (void)substituted;
  QFont font(QString::fromUtf8(kFace));
  font.setPointSize(9);
  return font;
}

QRect velmDialogRect(int x, int y, int width, int height) {
  return QRect(MapX(x), MapY(y), MapX(width), MapY(height));
}

int velmPixelsToDialogUnits(int pixels) { return pixels * 4 / Base().x; }

void velmSetupDialog(QDialog* dialog, const char* caption, int width, int height) {
  dialog->setWindowTitle(QString::fromUtf8(caption));
  dialog->setFont(velmDialogFont());
  dialog->setFixedSize(MapX(width), MapY(height));
}

QWidget* velmCreateLabel(QWidget* parent, const char* text, int x, int y, int width, int height) {
  auto* label = velmCreateControl<QLabel>(parent, 0, x, y, width, height);
  label->setText(QString::fromUtf8(text));
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

QWidget* velmCreateGroup(QWidget* parent, const char* text, int x, int y, int width, int height) {
  auto* group = velmCreateControl<QGroupBox>(parent, 0, x, y, width, height);
  group->setTitle(QString::fromUtf8(text));
  // The frame's top line runs through the middle of the title, so the controls placed inside
  // keep clear of it as the layout expects.
  group->setStyleSheet(QStringLiteral(
      "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0.5em; }"
      "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 6px; padding: 0 2px; }"));
  group->lower();  // behind the controls it frames, which are the dialog's own children
  return group;
}

QPushButton* velmCreateButton(QWidget* parent, int id, const char* text, int x, int y, int width, int height) {
  auto* button = velmCreateControl<QPushButton>(parent, id, x, y, width, height);
  button->setText(QString::fromUtf8(text));
  if (id == IDOK) button->setDefault(true);
  return button;
}

