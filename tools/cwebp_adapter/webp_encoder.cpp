/*
 * Encodes one picture as lossy WebP at a given quality and wraps the result with its metadata.
 * Encode imports the pixels afresh on each call, collects libwebp's output in a memory writer and
 * gives that to WithMetadata, which returns it as it is or assembles a new file around it. No
 * state passes from one call to the next, so a search can try qualities in any order.
 */
#include "cwebp_adapter/webp_encoder.h"

#include <memory>

#include <webp/encode.h>
#include <webp/mux.h>

namespace tools {

namespace {

// Frees only the buffers the picture owns, not the struct, so it suits a picture on the stack;
// WriterCleaner works the same way.
struct PictureFreer {
  void operator()(WebPPicture* picture) const { WebPPictureFree(picture); }
};
struct MuxDeleter {
  void operator()(WebPMux* mux) const { WebPMuxDelete(mux); }
};
struct WriterCleaner {
  void operator()(WebPMemoryWriter* writer) const { WebPMemoryWriterClear(writer); }
};

// Only a view: the string must outlive every use of the result.
WebPData DataOf(const std::string& bytes) { return {reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}; }

// The image chunks with the metadata chunks around them, in the order cwebp writes them.
std::pair<std::string, base::Error> WithMetadata(const WebPMemoryWriter& image, const PictureMetadata& metadata) {
  const std::string_view plain(reinterpret_cast<const char*>(image.mem), image.size);
  if (metadata.ICC.empty() && metadata.EXIF.empty() && metadata.XMP.empty()) {
    return {std::string(plain), base::Error()};
  }
  const std::unique_ptr<WebPMux, MuxDeleter> mux(WebPMuxNew());
  const WebPData bitstream{image.mem, image.size};
  // The 0 tells the mux to refer to the image bytes without copying them, so `image` must stay
  // alive until the file is assembled.
  bool ok = mux && WebPMuxSetImage(mux.get(), &bitstream, 0) == WEBP_MUX_OK;
  // Chunk names are exactly four characters, hence the space after XMP.
  const std::pair<const char*, const std::string*> chunks[] = {
      {"ICCP", &metadata.ICC}, {"EXIF", &metadata.EXIF}, {"XMP ", &metadata.XMP}};
  for (const auto& [name, bytes] : chunks) {
    const WebPData data = DataOf(*bytes);
    // Empty metadata gets no chunk, and after a first failure the remaining calls are skipped.
    if (ok && !bytes->empty()) ok = WebPMuxSetChunk(mux.get(), name, &data, 0) == WEBP_MUX_OK;
  }
  WebPData assembled{};
  if (!ok || WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK) {
    return {std::string(), base::Error::New("webp: cannot add the metadata")};
  }
  // The assembled bytes belong to libwebp, so they are copied before being released.
  std::string file(reinterpret_cast<const char*>(assembled.bytes), assembled.size);
  WebPDataClear(&assembled);
  return {std::move(file), base::Error()};
}

}  // namespace

std::pair<std::string, base::Error> WebPEncoder::Encode(int quality) const {
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigInit(&config) || !WebPPictureInit(&picture)) {
    return {std::string(), base::Error::New("webp: library version mismatch")};
  }
  config.quality = static_cast<float>(quality);
  // Taken over only after WebPPictureInit, so each later return frees a picture in a defined
  // state.
  const std::unique_ptr<WebPPicture, PictureFreer> owned(&picture);
  picture.width = picture_.Width;
  picture.height = picture_.Height;
  const int stride = picture_.Width * picture_.Channels;
  // Import needs width and height set already. The stride is in bytes, 3000 for 1000 RGB pixels,
  // and any channel count but 4 is read as RGB.
  const bool imported = picture_.Channels == 4 ? WebPPictureImportRGBA(&picture, picture_.Data.data(), stride)
                                               : WebPPictureImportRGB(&picture, picture_.Data.data(), stride);
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  const std::unique_ptr<WebPMemoryWriter, WriterCleaner> written(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  if (!imported || !WebPEncode(&config, &picture)) {
    return {std::string(),
            base::Error::New("webp: encoding failed (error " + std::to_string(picture.error_code) + ")")};
  }
  return WithMetadata(writer, metadata_);
}

}  // namespace tools
