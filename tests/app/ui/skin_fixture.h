// A small skin made in memory for the control tests: grey everywhere, with the pieces a test
// paints in, handed to the controls in place of the application's skin.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QMouseEvent>
#include <QRect>
#include <vector>

#include "DIBImage.h"
#include "velmSkin.h"

namespace skintest {

inline void EnsureQtApplication() {
  if (QCoreApplication::instance()) return;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "test_app_ui";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
}

class SkinTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 1024;
  static constexpr int kHeight = 768;
  static inline const QColor kGrey{100, 100, 100};

  SkinTest() : m_pixels(static_cast<std::size_t>(kWidth) * kHeight, kGrey.rgb()) { EnsureQtApplication(); }
  ~SkinTest() override { velmSkin::SetImage(nullptr); }

  void Fill(const QRect& area, QColor colour) {
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) m_pixels[static_cast<std::size_t>(y) * kWidth + x] = colour.rgb();
  }
  void Set(int x, int y, QColor colour) { m_pixels[static_cast<std::size_t>(y) * kWidth + x] = colour.rgb(); }

  // Loads the painted pixels as the skin (a 24-bit bottom-up bitmap, as the skin file is).
  void Apply() {
    const int rowBytes = (kWidth * 3 + 3) & ~3;
    std::vector<BYTE> bits(static_cast<std::size_t>(rowBytes) * kHeight);
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const QRgb c = m_pixels[static_cast<std::size_t>(y) * kWidth + x];
        BYTE* p = &bits[static_cast<std::size_t>(kHeight - 1 - y) * rowBytes + static_cast<std::size_t>(x) * 3];
        p[0] = static_cast<BYTE>(qBlue(c));
        p[1] = static_cast<BYTE>(qGreen(c));
        p[2] = static_cast<BYTE>(qRed(c));
      }
    BITMAPINFOHEADER header{};
    header.biSize = 40;
    header.biWidth = kWidth;
    header.biHeight = kHeight;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(bits.size());
    ASSERT_TRUE(m_image.CreateFromHeader(&header, bits.data()));
    velmSkin::SetImage(&m_image);
  }

  std::vector<QRgb> m_pixels;
  CDIBImage m_image;
};

// Mouse events sent straight to a widget, as the pointer grab delivers them while a button is held.
inline void Send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
  QMouseEvent event(type, QPointF(at), QPointF(w->mapToGlobal(at)), button, held, Qt::NoModifier);
  QApplication::sendEvent(w, &event);
}
inline void Press(QWidget* w, QPoint at) { Send(w, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
inline void Drag(QWidget* w, QPoint at) { Send(w, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
inline void Hover(QWidget* w, QPoint at) { Send(w, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
inline void Release(QWidget* w, QPoint at) { Send(w, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }
inline void Click(QWidget* w, QPoint at) {
  Press(w, at);
  Release(w, at);
}

}  // namespace skintest
