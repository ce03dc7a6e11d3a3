// Icons drawn by code where a rendered frame alone does not say what the plug-in does.
#pragma once

#include "IconImage.h"

// Three soft discs of red, green and blue overlapping into each other's colours on black: the
// blur mixer, which blends its layers.
RgbPicture DrawBlendIcon(int width, int height);

// The film's side strips, in pixels.
constexpr int kFilmStrip = 5;

// `picture` as a frame of film: dark strips with sprocket holes down both sides, the picture
// (kFilmStrip x 2 narrower than the icon) between them.
RgbPicture FilmFrame(const RgbPicture& picture);
