/*
 * Lays out dialogs in dialog units. velmSetupDialog gives a dialog its title, font and fixed size,
 * and the create helpers place labels, group boxes and buttons at unit rectangles through
 * velmCreateControl. velmShowMessage shows a string-table message through the app, or through the
 * UI services when there is no app.
 */
#include "velmDialogLayout.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "velmApp.h"
#include "velmStringTable.h"
#include "velmUIServices.h"

namespace {

// A 9-point "ＭＳ Ｐゴシック" has dialog base units of 6 x 12 pixels.
constexpr int kBaseX = 6;
constexpr int kBaseY = 12;

// A horizontal unit is a quarter of the base width and a vertical one an eighth of the base
// height. For example, 235 x 83 units become 235 * 6 / 4 = 352 by 83 * 12 / 8 = 124 pixels,
// truncated.
int MapX(int units) { return units * kBaseX / 4; }
int MapY(int units) { return units * kBaseY / 8; }

}  // namespace

QRect velmDialogRect(int x, int y, int width, int height) {
  return QRect(MapX(x), MapY(y), MapX(width), MapY(height));
}

// Inverse of MapX with truncation: 352 pixels give 1408 / 6 = 234 units.
int velmPixelsToDialogUnits(int pixels) { return pixels * 4 / kBaseX; }

void velmSetupDialog(QDialog* dialog, const char* caption, int width, int height) {
  dialog->setWindowTitle(QString::fromUtf8(caption));
  QFont font(QString::fromUtf8("ＭＳ Ｐゴシック"));
  font.setPointSize(9);
  dialog->setFont(font);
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
  group->lower();  // behind the controls it frames, which are the dialog's own children
  return group;
}

QPushButton* velmCreateButton(QWidget* parent, int id, const char* text, int x, int y, int width, int height) {
  auto* button = velmCreateControl<QPushButton>(parent, id, x, y, width, height);
  button->setText(QString::fromUtf8(text));
  // Only the IDOK button becomes the default, the one Enter presses.
  if (id == IDOK) button->setDefault(true);
  return button;
}

int velmShowMessage(UINT id, UINT style) {
  if (CvelmApp* app = velmGetApp()) return app->ShowMessage(id, style);
  // Without an app, the message goes to the services' box with "velmora" as its caption and is
  // made system-modal.
  return velmUIServices().MessageBox(velmLoadString(id).str(), "velmora", style | MB_SYSTEMMODAL);
}
