// A DIB image as a Qt picture, for windows that draw bitmaps with Qt.
#pragma once

#include <QImage>

class CDIBImage;

// A 32-bit copy of the image; a null picture without a bitmap.
QImage velmToQImage(const CDIBImage& image);
