#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "img/image.h"
#include "img/image_builder.h"
#include "base/error.h"

// The decoders of this build: libpng, libjpeg, giflib, libwebp, libavif and Little CMS on Linux, the
// system's imaging component on Windows (system_decoders.cpp). A damaged or hostile file gives a decoding
// error naming the format ("jpeg: ...", "png: ...", "gif: ..."); nothing is kept on return.
namespace img {

// Everything from the stream's position to its end; a read error names the format.
[[nodiscard]] std::pair<std::string, base::Error> ReadStream(std::FILE* file, const char* format);

// Each decodes the image in `file`, read from its start, into `builder`: a GIF's or animated PNG's first
// frame (a PNG's default image). The builder records the colour profile embedded in the file, if any.
base::Error DecodeJPEG(std::FILE* file, ImageBuilder& builder);
base::Error DecodeJPEG(std::string_view jpeg, ImageBuilder& builder);  // a JPEG in memory
base::Error DecodePNG(std::FILE* file, ImageBuilder& builder);
base::Error DecodeGIF(std::FILE* file, ImageBuilder& builder);

// The builder's image in sRGB, converted from the colour profile the decoder recorded.
Image FinishInSRGB(ImageBuilder& builder);

// Each decodes the frames numbered `indices` (ascending, counted from 0, each below the file's frame
// count) of the PNG, GIF, WebP or AVIF in `file`, read from its start, at full size and in sRGB, into
// `frames`, in that order; an animation's frame shows as a viewer shows it, laid over the frames before.
base::Error DecodePNGFrames(std::FILE* file, const std::vector<int>& indices, std::vector<Image>& frames);
base::Error DecodeGIFFrames(std::FILE* file, const std::vector<int>& indices, std::vector<Image>& frames);
base::Error DecodeWebPFrames(std::FILE* file, const std::vector<int>& indices, std::vector<Image>& frames);
base::Error DecodeAVIFFrames(std::FILE* file, const std::vector<int>& indices, std::vector<Image>& frames);

}  // namespace img
