#pragma once
// The line set-up shared by the memory and the surface forms of the lines: how a straight line
// becomes a fill, Bresenham's stepping on double endpoints and Wu's anti-aliased stepping. Both
// forms must step through the same pixels, so they share one copy.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

#include "framework/graphics/Rect.h"

namespace Zest::detail {

// Toward zero, as the conversions of the line set-up are defined. Values beyond int32 are held at
// its ends first (converting them is undefined behaviour); NaN gives 0.
inline std::int32_t TruncToInt(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(value);
}

// Pixels from first to last inclusive, held within int32.
inline std::int32_t Extent(std::int32_t first, std::int32_t last)
{
    return std::int32_t(std::min<std::int64_t>(std::int64_t(last) - first + 1, std::numeric_limits<std::int32_t>::max()));
}

// A horizontal or vertical line is a fill of its pixels (in any draw mode); others get none.
inline std::optional<Rect> StraightLineRect(double x1, double y1, double x2, double y2)
{
    if (y1 == y2) {
        const std::int32_t left = TruncToInt(std::min(x1, x2));
        const std::int32_t right = TruncToInt(std::max(x1, x2));
        return Rect(left, TruncToInt(y1), Extent(left, right), TruncToInt(y2 - y1 + 1.0));
    }
    if (x1 == x2) {
        const std::int32_t top = TruncToInt(std::min(y1, y2));
        const std::int32_t bottom = TruncToInt(std::max(y1, y2));
        return Rect(TruncToInt(x1), top, 1, Extent(top, bottom));
    }
    return std::nullopt;
}

// Line endpoints are inside the picture; this lets through at most a pixel's slack around it and
// refuses the rest (and NaN), so a bad caller cannot start a loop of billions of steps.
inline bool LineEndpointsUsable(std::int32_t width, std::int32_t height, double x1, double y1, double x2, double y2)
{
    const auto near = [](double v, std::int32_t extent) { return v >= -1.0 && v <= double(extent) + 1.0; };
    return near(x1, width) && near(x2, width) && near(y1, height) && near(y2, height);
}

// How the first error term of a stepped line takes the start's position inside its pixel.
enum class StartFraction {
    Minor,     // the fraction of the minor-axis start
    XIfMajor,  // the fraction of the start x when x is the major axis, else of the minor start
    None,      // none: the line steps as if it started on the pixel grid
};

// Bresenham's stepping on double endpoints: one pixel per unit of the major axis, integer error
// terms after the set-up. plot(x, y) draws one pixel.
template <typename Plot>
void StepLine(double x1, double y1, double x2, double y2, StartFraction fraction, Plot plot)
{
    const double minX = std::min(x1, x2), maxX = std::max(x1, x2);
    const double minY = std::min(y1, y2), maxY = std::max(y1, y2);
    const bool xMajor = std::fabs(x2 - x1) > std::fabs(y2 - y1);

    double majorStart = xMajor ? x1 : y1, minorStart = xMajor ? y1 : x1;
    double majorEnd = xMajor ? x2 : y2, minorEnd = xMajor ? y2 : x2;
    double majorDelta = majorEnd - majorStart, minorDelta = minorEnd - minorStart;
    if (majorDelta < 0) {
        std::swap(majorStart, majorEnd);
        std::swap(minorStart, minorEnd);
        majorDelta = -majorDelta;
        minorDelta = -minorDelta;
    }
    const std::int64_t minorStep = minorDelta < 0 ? -1 : 1;
    const double minorMagnitude = std::fabs(minorDelta);
    const double majorMin = xMajor ? minX : minY, majorMax = xMajor ? maxX : maxY;
    const double minorMin = xMajor ? minY : minX, minorMax = xMajor ? maxY : maxX;

    const auto draw = [&](std::int64_t major, std::int64_t minor) {
        if (xMajor)
            plot(major, minor);
        else
            plot(minor, major);
    };

    std::int64_t minor = TruncToInt(minorStart);
    draw(TruncToInt(majorStart), minor);

    const std::int64_t straight = TruncToInt(2.0 * minorMagnitude);
    const std::int64_t diagonal = TruncToInt(2.0 * (minorMagnitude - majorDelta));
    const std::int32_t base = TruncToInt(2.0 * minorMagnitude - majorDelta);
    std::int64_t error = base;
    if (fraction != StartFraction::None) {
        const double from = (fraction == StartFraction::XIfMajor && xMajor) ? majorStart : minorStart;
        const double part = from - double(TruncToInt(from));
        error = TruncToInt(part * double(straight) + double(base));
    }

    for (std::int64_t major = TruncToInt(majorStart + 1.0); double(major) <= majorEnd; ++major) {
        if (error > 0) {
            minor += minorStep;
            error += diagonal;
            if (double(major) < majorMin || double(major) > majorMax || double(minor) < minorMin ||
                double(minor) > minorMax)
                return;
        } else {
            error += straight;
        }
        draw(major, minor);
    }
}

// Wu's anti-aliased line in 16.16 fixed point. plot(x, y, coverage) draws one pixel; pixels
// outside the image are the plot's to skip.
template <typename Plot>
void StepAntiAliasedLine(double x1, double y1, double x2, double y2, std::int32_t imageWidth,
                         std::int32_t imageHeight, Plot plot)
{
    std::int64_t xi1 = TruncToInt(x1), yi1 = TruncToInt(y1);
    std::int64_t xi2 = TruncToInt(x2), yi2 = TruncToInt(y2);
    if (yi1 > yi2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
        std::swap(xi1, xi2);
        std::swap(yi1, yi2);
    }
    std::int64_t dxi = xi2 - xi1;
    const std::int64_t dyi = yi2 - yi1;
    double dx = x2 - x1;
    const double dy = y2 - y1;
    std::int64_t xStep = 1;
    if (dxi < 0) {
        dxi = -dxi;
        dx = -dx;
        xStep = -1;
    }

    // The error is an unsigned 16.16 fraction; a negative slope wraps it past 0x10000 on purpose.
    std::uint32_t e = std::uint32_t(TruncToInt(std::fabs(y1 - double(yi1)) * std::fabs(x1 - double(xi1)) * 65536.0));
    plot(xi1, yi1, 255 - ((e >> 8) & 0xFF));
    std::uint32_t f = (e >> 8) & 0xFF;

    std::int64_t x = xi1, y = yi1;
    if (dxi >= dyi) {
        const std::uint32_t slope = std::uint32_t(TruncToInt(dy / dx * 65536.0));
        for (std::int64_t step = 1; step < dxi; ++step) {
            e += slope;
            if (e >= 0x10000) {
                ++y;
                e &= 0xFFFF;
            }
            x += xStep;
            f = (e >> 8) & 0xFF;
            plot(x, y, 255 - f);
            if (y + 1 < imageHeight)
                plot(x, y + 1, f);
        }
    } else {
        const std::uint32_t slope = std::uint32_t(TruncToInt(dx / dy * 65536.0));
        for (std::int64_t step = 1; step < dyi; ++step) {
            e += slope;
            if (e >= 0x10000) {
                x += xStep;
                e &= 0xFFFF;
            }
            ++y;
            f = (e >> 8) & 0xFF;
            plot(x, y, 255 - f);
            if (x + xStep >= 0 && x + xStep < imageWidth)
                plot(x + xStep, y, f);
        }
    }
    plot(xi2, yi2, 255 - f);
}

} // namespace Zest::detail
