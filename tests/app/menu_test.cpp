// The control panel's owner-drawn popups: the title band along their left edge.
#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QTest>

#include "app_fixture.h"
#include "velmMenu.h"

namespace apptest {
namespace {

// The title's glyphs in the band, counted as its light pixels (the band itself is dark).
int TitlePixels(velmMenu& menu) {
  menu.popup(QPoint(100, 100));
  EXPECT_TRUE(QTest::qWaitForWindowExposed(&menu, velmHangGuardMs()));
  const QImage image = menu.grab().toImage();
  menu.hide();
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 1; x <= velmMenu::kTitleBand; ++x)
      if (qGray(image.pixel(x, y)) > 160) ++count;
  return count;
}

TEST(MenuTitleBand, AMenuOfOneItemShowsTheWholeTitle) {
  EnsureQtApplication();
  velmMenu tall(QString::fromUtf8("ﾌｧｲﾙ(F)"), nullptr);
  for (int i = 0; i < 12; ++i) tall.addAction(QStringLiteral("item %1").arg(i));
  velmMenu one(QString::fromUtf8("ﾍﾙﾌﾟ(H)"), nullptr);
  one.addAction(QString::fromUtf8("ﾊﾞｰｼﾞｮﾝ情報(A)..."));

  const int whole = TitlePixels(tall);
  ASSERT_GT(whole, 0) << "the tall menu shows the title";
  EXPECT_EQ(whole, TitlePixels(one)) << "the title is cut in a menu of one item";
  EXPECT_LT(one.sizeHint().height(), tall.sizeHint().height()) << "a short menu stays short";
}

}  // namespace
}  // namespace apptest
