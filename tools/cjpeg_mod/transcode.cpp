#include "cjpeg_mod/transcode.h"

#include "cjpeg_mod/picture_encoder.h"
#include "cjpeg_mod/source_picture.h"

namespace tools {

std::pair<std::string, base::Error> Transcode(std::string_view jpeg, const EncodeSettings& settings) {
  auto [picture, err] = DecodeSource(jpeg);
  if (err) return {"", err};
  PictureEncoder encoder(picture);
  return encoder.Encode(settings);
}

}  // namespace tools
