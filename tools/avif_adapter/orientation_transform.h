#pragma once

#include <avif/avif.h>

namespace tools {

// Sets the image's irot and imir properties to the turn that an EXIF orientation (1 to 8) describes: the
// picture stays stored as it is and shows upright wherever AVIF is shown, browsers included, which ignore
// an AVIF's EXIF orientation.
void SetOrientation(avifImage& image, int orientation);

}  // namespace tools
