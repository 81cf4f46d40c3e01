/*
 * Builds a GIF with metadata in memory and reads tool outputs back for the tests to compare. The
 * GIF comes from giflib through a callback that appends to a string, and the metadata extensions
 * are then spliced into the finished bytes. Decoding and scoring go through the img and score
 * libraries, with the score taking two files through the same decoding step. Errors from decoding,
 * scoring or parsing an AVIF become exceptions, which end the calling test.
 */
#include "tools/output_fixtures.h"

#include <memory>
#include <stdexcept>
#include <vector>

#include <gif_lib.h>

#include "img/decode_image.h"
#include "score/ssimulacra2.h"

namespace tools_test {

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// giflib's write callback. UserData is the string pointer given to EGifOpen, and returning the
// full length tells giflib that the write succeeded.
int AppendToString(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
  return length;
}

// An application extension with `data` in sub-blocks, or raw as XMP stores it, with its trailer.
std::string ApplicationExtension(const char* id, const std::string& data, bool raw) {
  // Extension introducer, application label and a block length of 11, so `id` must be exactly 11
  // characters, as both callers' are.
  std::string bytes = std::string("\x21\xFF\x0B") + id;
  if (raw) {
    // Raw XMP has no length bytes, so a reader that skips sub-blocks takes text bytes for lengths.
    // The descending bytes catch it: landing on value v skips v bytes, which ends exactly on the
    // closing zero.
    bytes += data + '\x01';
    for (int value = 255; value >= 0; --value) bytes += static_cast<char>(value);
  } else {
    // Each sub-block holds at most 255 bytes, the most its length byte can express: 600 bytes
    // become blocks of 255, 255 and 90. Empty data gives no sub-block, only the terminator.
    for (std::size_t at = 0; at < data.size(); at += 255) {
      const std::string block = data.substr(at, 255);
      bytes += static_cast<char>(block.size()) + block;
    }
  }
  return bytes + '\0';
}

}  // namespace

// The pixel at (40, 30) is in the lower and the right half, so its index is 1 * 2 + 1 = 3, the
// bottom right colour. The order of `corners` has to match this formula.
std::string MakeQuadrantGIF(const std::string& xmp, const std::string& icc) {
  std::string gif;
  int error = 0;
  GifFileType* writer = EGifOpen(&gif, AppendToString, &error);
  const Quadrants& q = kStoredQuadrants;
  GifColorType colours[4];
  const RGB corners[4] = {q.TopLeft, q.TopRight, q.BottomLeft, q.BottomRight};
  for (int i = 0; i < 4; ++i) {
    colours[i] = {static_cast<GifByteType>(corners[i].R), static_cast<GifByteType>(corners[i].G),
                  static_cast<GifByteType>(corners[i].B)};
  }
  ColorMapObject* map = GifMakeMapObject(4, colours);
  // Selects GIF89a, the version that defines application extensions. It must precede the screen
  // descriptor, since that call writes the header.
  EGifSetGifVersion(writer, true);
  EGifPutScreenDesc(writer, kWidth, kHeight, 2, 0, map);
  EGifPutImageDesc(writer, 0, 0, kWidth, kHeight, false, nullptr);
  std::vector<GifPixelType> row(kWidth);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) row[x] = static_cast<GifPixelType>((y >= kHeight / 2) * 2 + (x >= kWidth / 2));
    EGifPutLine(writer, row.data(), kWidth);
  }
  EGifCloseFile(writer, &error);
  // giflib copied the map for the screen, so closing the writer does not free this one.
  GifFreeMapObject(map);
  // The extensions go after the header, the screen and its 4-colour table.
  gif.insert(13 + 3 * 4,
             ApplicationExtension("XMP DataXMP", xmp, true) + ApplicationExtension("ICCRGBG1012", icc, false));
  return gif;
}

Decoded DecodeAsServer(const std::string& path) {
  auto [frames, err] = img::DecodeImage(path, 1);
  if (err) throw std::runtime_error(path + ": " + err.Message());
  // Only the first frame is used, and its pixels are moved out rather than copied.
  img::Image& image = frames.front();
  return {image.Width, image.Height, image.Channels, std::move(image.Pixels)};
}

double ServerScore(const std::string& original, const std::string& distorted) {
  const Decoded from = DecodeAsServer(original);
  const Decoded to = DecodeAsServer(distorted);
  auto [score, err] = score::SSIMULACRA2({from.Width, from.Height, from.Channels, from.Pixels},
                                         {to.Width, to.Height, to.Channels, to.Pixels});
  if (err) throw std::runtime_error(err.Message());
  return score;
}

// libavif reads straight from `avif` without copying it, and the metadata is copied into strings
// before the decoder is destroyed. Parsing alone fills in the fields used here.
AVIFFile ReadAVIF(const std::string& avif) {
  const std::unique_ptr<avifDecoder, void (*)(avifDecoder*)> decoder(avifDecoderCreate(), avifDecoderDestroy);
  if (avifDecoderSetIOMemory(decoder.get(), reinterpret_cast<const uint8_t*>(avif.data()), avif.size()) !=
          AVIF_RESULT_OK ||
      avifDecoderParse(decoder.get()) != AVIF_RESULT_OK) {
    throw std::runtime_error("not an AVIF file");
  }
  const avifImage& image = *decoder->image;
  const auto text = [](const avifRWData& data) {
    return std::string(reinterpret_cast<const char*>(data.data), data.size);
  };
  // The flags decide whether a transform is present, because 0 is a valid angle and a valid mirror
  // mode; -1 keeps "absent" apart from both.
  return {static_cast<int>(image.width),
          static_cast<int>(image.height),
          image.yuvFormat,
          decoder->alphaPresent == AVIF_TRUE,
          image.transformFlags & AVIF_TRANSFORM_IROT ? image.irot.angle : -1,
          image.transformFlags & AVIF_TRANSFORM_IMIR ? image.imir.mode : -1,
          text(image.exif),
          text(image.xmp),
          text(image.icc)};
}

}  // namespace tools_test
