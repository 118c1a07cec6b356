#pragma once
// The visible-pixel test: whether a pixel's alpha is high enough for the pixel to count as part of
// its picture (for hit tests, outlines and contours). The threshold comes from the common skin's
// "menu/game" "visible_pixel_alpha", read once per process: the test runs for every pixel of every
// picture it looks at.
#include <cstdint>

namespace velko::game::logic {

// The alpha a pixel needs: (bias + 1) x value in float, at most 255. A bias of 0 gives the value
// itself; a bias of -1 makes every pixel visible.
float visible_pixel_threshold(float value, float bias);

// Reads the value from the installed common skin, every time it is called. A missing value (or no
// common skin) logs the failed expectation and raises the skin's error: the value is never guessed.
float read_visible_pixel_alpha();

// The value read on the first call of the process and kept for the rest of the run. Safe to call
// from any thread; a read that raised is tried again on the next call.
float visible_pixel_alpha_value();

// Whether the pixel (32-bit ARGB, alpha in the top byte) reaches the threshold for the bias.
bool visible_pixel_alpha(std::uint32_t pixel, float bias);

// The least alpha byte a visible pixel has with the bias (256 when no pixel is visible), so that
// loops over many pixels compare bytes: visible_pixel_alpha(pixel, bias) is exactly
// (pixel >> 24) >= visible_pixel_min_alpha(bias).
std::uint32_t visible_pixel_min_alpha(float bias);

} // namespace velko::game::logic
