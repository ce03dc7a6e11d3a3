// The skin: one picture every window and control of the control panel is drawn from, 1:1 at
// fixed coordinates, and the menu-bar offset by which the tool window's picture is shifted.
#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "SkinLayout.h"
#include "win/types.h"

class CDIBImage;
class QPainter;

class velmSkin {
 public:
  // The key colour of sprites, and the key that stands for a piece's top-left pixel.
  static constexpr COLORREF kKeyColour = RGB(255, 0, 153);
  static constexpr COLORREF kTopLeftKey = 0xFFFFFFFFu;
  // The menu-bar height the skin's tool-window picture is drawn under. Qt's menu bar height
  // depends on the style and the font, so the skin keeps one fixed offset: the pane pictures
  // then line up with the media pane's fixed rows on every machine.
  static constexpr int kMenuOffset = skin::kMenuOffset;

  // A place of the layout table (a piece, or a strip's first cell) as Qt geometry.
  template <class Place>
  static constexpr QRect Rect(const Place& place) {
    return QRect(place.x, place.y, place.w, place.h);
  }
  template <class Place>
  static constexpr QPoint Origin(const Place& place) {
    return QPoint(place.x, place.y);
  }
  template <class Place>
  static constexpr QSize Size(const Place& place) {
    return QSize(place.w, place.h);
  }

  // The skin as a 32-bit picture (null when no skin is loaded). Made from the application's
  // skin image on first use, or from the image handed to SetImage.
  static const QImage& Image();
  // Use this image instead of the application's (tests); null goes back to the application's.
  static void SetImage(const CDIBImage* image);
  // The skin image the application loaded at start-up (it keeps ownership; null when it is gone).
  static void SetSkinImage(const CDIBImage* image);
  static const CDIBImage* SkinImage();
  static int MenuOffset() { return kMenuOffset; }

  // Copies the skin rectangle at (sx, sy) 1:1 into dest of the painter.
  static void Draw(QPainter& painter, const QRect& dest, int sx, int sy);
  static void Draw(QPainter& painter, int x, int y, int width, int height, int sx, int sy) {
    Draw(painter, QRect(x, y, width, height), sx, sy);
  }
  // The background of a tool-window pane placed at (px, py) in the tool window's client area:
  // its point (x, y) comes from skin (640 + px + x, py + menu offset + y). dest is in the pane.
  static void DrawToolPane(QPainter& painter, const QRect& dest, int px, int py);
  // A copy of the piece (empty outside the skin).
  static QImage Piece(const QRect& piece);
  // A key given as RGB(r, g, b) as a Qt colour value (opaque).
  static QRgb KeyToRgb(COLORREF key);

 private:
  static void Refresh();
};
