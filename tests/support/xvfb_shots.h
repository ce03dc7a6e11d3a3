// Screenshots of the program on its virtual display, judged as pictures: a test waits for the
// picture that shows the state it looks for instead of sleeping before one shot.
#pragma once

#include <xcb/xcb.h>

#include <QImage>
#include <QRect>
#include <QString>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "xvfb_program.h"

namespace xvfbprogram {

// The whole screen of the session's display, read from the server in one request (null when it
// cannot be). A screenshot tool run for each shot costs a process and about half a second of
// CPU, which a busy machine stretches to seconds for every shot a wait takes. The shot is kept
// as name.png in a kept session's folder.
inline QImage Shot(const Session& session, const std::string& name) {
  int screenNumber = 0;
  const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> connection(
      xcb_connect(session.Display().c_str(), &screenNumber), xcb_disconnect);
  if (xcb_connection_has_error(connection.get())) return QImage();
  const xcb_setup_t* setup = xcb_get_setup(connection.get());
  xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screenNumber && screens.rem; ++i) xcb_screen_next(&screens);
  const xcb_screen_t* screen = screens.data;
  if (!screen || screen->root_depth != 24 || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) return QImage();
  bool wordPixels = false;
  for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats))
    wordPixels = wordPixels || (formats.data->depth == 24 && formats.data->bits_per_pixel == 32);
  if (!wordPixels) return QImage();
  // Depth 24 at 32 bits a pixel, least significant byte first: Qt's RGB32 row for row.
  const int width = screen->width_in_pixels, height = screen->height_in_pixels;
  const std::unique_ptr<xcb_get_image_reply_t, void (*)(void*)> reply(
      xcb_get_image_reply(connection.get(),
                          xcb_get_image(connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                        static_cast<uint16_t>(width), static_cast<uint16_t>(height), ~0u),
                          nullptr),
      std::free);
  if (!reply || xcb_get_image_data_length(reply.get()) < width * height * 4) return QImage();
  QImage shot(width, height, QImage::Format_RGB32);
  const uint8_t* data = xcb_get_image_data(reply.get());
  for (int y = 0; y < height; ++y) std::memcpy(shot.scanLine(y), data + static_cast<std::size_t>(y) * width * 4, width * 4);
  if (Session::KeepsFolder()) shot.save(QString::fromStdString((session.Root() / (name + ".png")).string()));
  return shot;
}

// Screenshots until one shows what shows() looks for (or the hang guard runs out); the last.
inline QImage ShotWhen(Session& session, const std::string& name, const std::function<bool(const QImage&)>& shows,
                       std::chrono::milliseconds guard = kHangGuard) {
  QImage shot;
  session.WaitUntil(
      "screenshot \"" + name + "\" that shows what the test looks for",
      [&] {
        shot = Shot(session, name);
        return !shot.isNull() && shows(shot);
      },
      guard);
  return shot;
}

// Whether a region shows more than a few colours: a window painted, not a flat background.
inline bool Painted(const QImage& shot, const QRect& region) {
  std::set<QRgb> colours;
  for (int y = region.top(); y <= region.bottom() && y < shot.height(); y += 3)
    for (int x = region.left(); x <= region.right() && x < shot.width(); x += 3)
      if (colours.insert(shot.pixel(x, y) & 0xFFFFFF).second && colours.size() > 8) return true;
  return false;
}

// Mean level (0-255) of a region, sampled every 4 pixels: a dark output from a lit one.
inline double Brightness(const QImage& shot, const QRect& region) {
  double sum = 0.0;
  int n = 0;
  for (int y = region.top(); y <= region.bottom() && y < shot.height(); y += 4)
    for (int x = region.left(); x <= region.right() && x < shot.width(); x += 4) {
      const QRgb p = shot.pixel(x, y);
      sum += qRed(p) + qGreen(p) + qBlue(p);
      ++n;
    }
  return n ? sum / (3.0 * n) : 0.0;
}

// Share of sampled pixels that differ between two pictures of the same size (1: sizes differ).
inline double ChangedShare(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.isNull()) return 1.0;
  int changed = 0, n = 0;
  for (int y = 0; y < a.height(); y += 2)
    for (int x = 0; x < a.width(); x += 2) {
      ++n;
      if ((a.pixel(x, y) & 0xFFFFFF) != (b.pixel(x, y) & 0xFFFFFF)) ++changed;
    }
  return n ? static_cast<double>(changed) / n : 0.0;
}

// Does the click that opens a menu or a list at (x, y), then waits until the screen below the
// point shows it; whether it did.
inline bool OpenMenuAt(Session& session, int x, int y, const std::function<void()>& click) {
  const QRect below(x - 10, y + 8, 150, 100);
  const QImage before = Shot(session, "menu").copy(below);
  click();
  const QImage shown =
      ShotWhen(session, "menu", [&](const QImage& s) { return ChangedShare(before, s.copy(below)) > 0.05; });
  return ChangedShare(before, shown.copy(below)) > 0.05;
}

// Waits until the program's windows are mapped and painted: the take player, the scene select
// window and the tool window's panes (at their places on a 1280 x 1024 screen). What did not
// come fails the test with the session's logs.
inline bool WaitForPaintedProgramWindows(Session& session) {
  if (!session.WaitForProgramWindows()) return false;
  const auto painted = [](const QImage& s) {
    return Painted(s, QRect(0, 480, 640, 90)) && Painted(s, QRect(0, 570, 640, 170)) &&
           Painted(s, QRect(640, 40, 250, 650));
  };
  const QImage shot = ShotWhen(session, "painted", painted);
  return !shot.isNull() && painted(shot);
}

}  // namespace xvfbprogram
