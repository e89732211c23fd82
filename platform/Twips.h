#pragma once

#include <QRect>

// The window designs are given in twips; 15 twips make one device-independent pixel.
namespace Twips {
constexpr int kPerPixel = 15;
constexpr int px(int twips) { return (twips + kPerPixel / 2) / kPerPixel; }
inline QRect rect(int left, int top, int width, int height)
{
    return QRect(px(left), px(top), px(width), px(height));
}
}  // namespace Twips
