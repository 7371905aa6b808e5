// The Korvalinde mark as PNG files, largest first, for a window shell that
// takes its window icon from memory (GTK) rather than from the executable's
// resources (Windows). Empty in a build made without resources.
#pragma once
#include <span>

namespace korvalinde {

using PngImage = std::span<const unsigned char>;

std::span<const PngImage> windowIconPngs();

}  // namespace korvalinde
