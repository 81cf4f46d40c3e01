#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "base/error.h"
#include "cjpeg_mod/block_transform.h"
#include "cjpeg_mod/options.h"
#include "cjpeg_mod/source_picture.h"

namespace tools {

// Encodes one decoded picture as progressive JPEG, as often as asked and with any settings: the frame that
// Debian's djpeg piped into cjpeg -progressive with the same settings would write, its coefficients
// quantized by the trellis (quantize.h), written with the smallest script (scan_search.h) and followed by
// every kept marker of the input in its order. The transformed blocks of each sampling are made once and
// kept for the encodes after. The components are transformed and quantized on threads of their own;
// everything else runs on the caller's. The picture must outlive the encoder; one thread at a time.
class PictureEncoder {
 public:
  explicit PictureEncoder(const SourcePicture& picture) : picture_(picture) {}

  [[nodiscard]] std::pair<std::string, base::Error> Encode(const EncodeSettings& settings);

 private:
  const SourcePicture& picture_;
  std::map<std::vector<std::pair<int, int>>, std::vector<ComponentDCT>> blocks_;  // by sampling factors
};

}  // namespace tools
