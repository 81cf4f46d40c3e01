// An AVIF's shape, from its ISO base media boxes: the primary item's size (its `ispe` property, turned by
// an `irot` quarter turn) and, for an image sequence, the sample count of its picture track. The boxes
// are walked by their sizes to the end of the file, so that a cut file shows; only the small `meta` and
// `moov` boxes are read, never the coded data.
#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "img/byte_order.h"
#include "img/shape_readers.h"

namespace img {

namespace {

// The structure boxes read whole; real ones hold a few kilobytes.
constexpr uint64_t kMaxStructureBox = 16u << 20;
constexpr size_t kFullBoxHeader = 4;  // version and flags

base::Error Damaged(const std::string& what) { return base::Error::New("avif: " + what); }

// Calls visit(type, body) for each box laid end to end in `boxes`; false for a box that does not fit or
// when visit returns false.
bool ForEachBox(std::string_view boxes, const std::function<bool(std::string_view, std::string_view)>& visit) {
  while (!boxes.empty()) {
    if (boxes.size() < 8) {
      return false;
    }
    uint64_t size = BigEndian(boxes.substr(0, 4));
    size_t header = 8;
    if (size == 1) {
      if (boxes.size() < 16) {
        return false;
      }
      size = BigEndian(boxes.substr(8, 8));
      header = 16;
    } else if (size == 0) {
      size = boxes.size();
    }
    if (size < header || size > boxes.size()) {
      return false;
    }
    if (!visit(boxes.substr(4, 4), boxes.substr(header, size - header))) {
      return false;
    }
    boxes.remove_prefix(size);
  }
  return true;
}

// What the meta box says of the primary item.
struct PrimaryItem {
  bool Sized = false;
  int Width = 0;
  int Height = 0;
  bool QuarterTurn = false;
};

// The property indices (1-based, in ipco's order) that ipma associates with `item`.
std::vector<int> PropertiesOf(std::string_view ipma, uint32_t item, bool& ok) {
  std::vector<int> found;
  ok = false;
  if (ipma.size() < kFullBoxHeader + 4) {
    return found;
  }
  const int version = static_cast<uint8_t>(ipma[0]);
  const bool wideIndex = static_cast<uint8_t>(ipma[3]) & 1;
  const uint64_t entries = BigEndian(ipma.substr(4, 4));
  size_t at = 8;
  const size_t idSize = version < 1 ? 2 : 4;
  const size_t indexSize = wideIndex ? 2 : 1;
  for (uint64_t entry = 0; entry < entries; ++entry) {
    if (at + idSize + 1 > ipma.size()) {
      return found;
    }
    const uint64_t id = BigEndian(ipma.substr(at, idSize));
    const size_t count = static_cast<uint8_t>(ipma[at + idSize]);
    at += idSize + 1;
    if (at + count * indexSize > ipma.size()) {
      return found;
    }
    for (size_t i = 0; i < count; ++i, at += indexSize) {
      const uint64_t index = BigEndian(ipma.substr(at, indexSize)) & (wideIndex ? 0x7FFF : 0x7F);
      if (id == item) {
        found.push_back(static_cast<int>(index));
      }
    }
  }
  ok = true;
  return found;
}

bool ReadMeta(std::string_view meta, PrimaryItem& primary) {
  if (meta.size() < kFullBoxHeader) {
    return false;
  }
  std::string_view ipco;
  std::string_view ipma;
  int64_t item = -1;
  const bool walked = ForEachBox(meta.substr(kFullBoxHeader), [&](std::string_view type, std::string_view body) {
    if (type == "pitm") {
      const size_t idSize = !body.empty() && body[0] == 0 ? 2 : 4;
      if (body.size() < kFullBoxHeader + idSize) {
        return false;
      }
      item = static_cast<int64_t>(BigEndian(body.substr(kFullBoxHeader, idSize)));
    } else if (type == "iprp") {
      return ForEachBox(body, [&](std::string_view inner, std::string_view content) {
        if (inner == "ipco") ipco = content;
        if (inner == "ipma" && ipma.empty()) ipma = content;
        return true;
      });
    }
    return true;
  });
  if (!walked || item < 0) {
    return walked;
  }
  bool ok = false;
  const std::vector<int> wanted = PropertiesOf(ipma, static_cast<uint32_t>(item), ok);
  if (!ok) {
    return false;
  }
  int index = 0;
  return ForEachBox(ipco, [&](std::string_view type, std::string_view body) {
    ++index;
    if (std::find(wanted.begin(), wanted.end(), index) == wanted.end()) {
      return true;
    }
    if (type == "ispe") {
      if (body.size() < kFullBoxHeader + 8) {
        return false;
      }
      const uint64_t width = BigEndian(body.substr(4, 4));
      const uint64_t height = BigEndian(body.substr(8, 4));
      if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX) {
        return false;
      }
      primary.Width = static_cast<int>(width);
      primary.Height = static_cast<int>(height);
      primary.Sized = true;
    } else if (type == "irot" && !body.empty()) {
      primary.QuarterTurn = static_cast<uint8_t>(body[0]) & 1;
    }
    return true;
  });
}

// The sample count of the first track whose handler is "pict" (the colour frames; an alpha plane is an
// auxiliary track), 0 when there is none.
bool ReadMovie(std::string_view moov, int64_t& samples) {
  return ForEachBox(moov, [&](std::string_view type, std::string_view trak) {
    if (type != "trak" || samples > 0) {
      return true;
    }
    bool picture = false;
    int64_t count = 0;
    const std::function<bool(std::string_view, std::string_view)> walk = [&](std::string_view box,
                                                                             std::string_view body) {
      if (box == "mdia" || box == "minf" || box == "stbl") {
        return ForEachBox(body, walk);
      }
      if (box == "hdlr" && body.size() >= kFullBoxHeader + 8) {
        picture = body.substr(kFullBoxHeader + 4, 4) == "pict";
      } else if (box == "stsz" && body.size() >= kFullBoxHeader + 8) {
        count = static_cast<int64_t>(BigEndian(body.substr(kFullBoxHeader + 4, 4)));
      }
      return true;
    };
    if (!ForEachBox(trak, walk)) {
      return false;
    }
    if (picture) {
      samples = count;
    }
    return true;
  });
}

}  // namespace

ShapeResult ReadAVIFShape(ByteReader& reader) {
  PrimaryItem primary;
  int64_t samples = 0;
  bool sequence = false;
  std::string box;
  while (reader.Left() > 0) {
    if (!reader.Read(8, box)) {
      return {{}, CutShort("avif")};
    }
    const std::string type = box.substr(4, 4);
    uint64_t size = BigEndian(std::string_view(box).substr(0, 4));
    uint64_t header = 8;
    if (size == 1) {
      if (!reader.Read(8, box)) {
        return {{}, CutShort("avif")};
      }
      size = BigEndian(box);
      header = 16;
    } else if (size == 0) {
      size = reader.Left() + header;
    }
    if (size < header) {
      return {{}, Damaged("box of impossible size")};
    }
    const uint64_t bodySize = size - header;
    if (bodySize > reader.Left()) {
      return {{}, CutShort("avif")};
    }
    const bool structure = type == "ftyp" || type == "meta" || type == "moov";
    if (!structure) {
      if (!reader.Skip(bodySize)) {
        return {{}, CutShort("avif")};
      }
      continue;
    }
    if (bodySize > kMaxStructureBox) {
      return {{}, Damaged(type + " box too large")};
    }
    if (!reader.Read(bodySize, box)) {
      return {{}, CutShort("avif")};
    }
    if (type == "ftyp") {
      sequence = box.starts_with("avis");
    } else if (type == "meta" ? !ReadMeta(box, primary) : !ReadMovie(box, samples)) {
      return {{}, Damaged("broken " + type + " box")};
    }
  }
  if (!primary.Sized) {
    return {{}, Damaged("no size of the primary image")};
  }
  if (samples > INT_MAX) {
    return {{}, Damaged("too many frames")};
  }
  ImageShape shape;
  shape.Width = primary.QuarterTurn ? primary.Height : primary.Width;
  shape.Height = primary.QuarterTurn ? primary.Width : primary.Height;
  shape.Frames = sequence && samples > 0 ? static_cast<int>(samples) : 1;
  return {shape, {}};
}

}  // namespace img
