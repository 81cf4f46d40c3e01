#pragma once

#include <utility>

#include "img/byte_reader.h"
#include "img/image_shape.h"
#include "base/error.h"

// The shape reader of each format, for image_shape.cpp. Each starts at the file's first byte, whose
// signature the caller has matched, walks the structure to its end marker and fills in everything of the
// shape but the format; a structure that breaks off or contradicts itself is an error naming the format.
namespace img {

using ShapeResult = std::pair<ImageShape, base::Error>;

ShapeResult ReadPNGShape(ByteReader& reader);
ShapeResult ReadJPEGShape(ByteReader& reader);
ShapeResult ReadGIFShape(ByteReader& reader);
ShapeResult ReadWebPShape(ByteReader& reader);
ShapeResult ReadAVIFShape(ByteReader& reader);

// "FORMAT: the file is cut short", for every reader's end of data.
base::Error CutShort(const char* format);

}  // namespace img
