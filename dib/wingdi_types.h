// The GDI bitmap structures and constants the bitmap classes use (BITMAPFILEHEADER,
// BITMAPINFOHEADER, RGBQUAD, PALETTEENTRY, BI_*, raster operations, stretch modes), with Windows'
// field sizes and values. They are declared once, with the GDI text layer; only the declarations
// are used here, so the bitmap classes do not link that layer.
#pragma once

#include "win/gdi/gdi.h"
