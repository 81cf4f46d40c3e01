/*
 * Makes JPEG test data and takes it apart again. A repeatable picture goes through libjpeg with
 * settings the caller may adjust, and the resulting bytes can be opened for their quantized
 * coefficients or measured scan by scan. The coefficient rows point into the decoder's own memory,
 * so they are valid only while the JPEGCoefficients object lives.
 */
#include "tools/jpeg_coefficients.h"

#include <cmath>

namespace tools_test {

std::vector<std::uint8_t> MakeTestPicture(int width, int height, int components) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * components);
  // The fixed seed and the wrapping unsigned arithmetic give the same picture on every run.
  unsigned noise = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < components; ++c) {
        noise = noise * 1103515245 + 12345;
        const double wave = 60 * std::sin(x * (0.05 + 0.03 * c)) * std::cos(y * 0.07);
        // Tiles of 24 by 16 pixels alternate between 70 above and 70 below the middle, which gives
        // hard edges.
        const double edge = (x / 24 + y / 16) % 2 ? 70 : -70;
        // The noise adds -20 to 20. The sum can reach 128 + 60 + 70 + 20 = 278 or fall to -22, so
        // it is clamped before it becomes a byte.
        const double value = 128 + wave + edge + static_cast<int>((noise >> 16) % 41) - 20;
        pixels[(static_cast<std::size_t>(y) * width + x) * components + c] =
            static_cast<std::uint8_t>(std::lround(std::fmin(255, std::fmax(0, value))));
      }
    }
  }
  return pixels;
}

std::string EncodeWithLibjpeg(const std::vector<std::uint8_t>& pixels, int width, int height, int components,
                              const std::function<void(jpeg_compress_struct&)>& setup) {
  jpeg_compress_struct cinfo = {};
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = components;
  // Any count other than 1 is taken as RGB, so callers should pass 1 or 3 components.
  cinfo.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  // The hook runs after the defaults, which would overwrite its changes, and before compression
  // starts, when the settings must be final.
  setup(cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    auto* row = const_cast<JSAMPLE*>(&pixels[static_cast<std::size_t>(cinfo.next_scanline) * width * components]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::string jpeg(reinterpret_cast<const char*>(buffer), size);
  // The memory destination allocates this buffer and leaves it to the caller, so it is freed once
  // the bytes are copied.
  std::free(buffer);
  return jpeg;
}

JPEGCoefficients::JPEGCoefficients(const std::string& jpeg) : jpeg_(jpeg) {
  cinfo_.err = jpeg_std_error(&errors_);
  jpeg_create_decompress(&cinfo_);
  // The decoder reads from the member, not from the argument, which may be gone before the object
  // is.
  jpeg_mem_src(&cinfo_, reinterpret_cast<const unsigned char*>(jpeg_.data()), jpeg_.size());
  jpeg_read_header(&cinfo_, TRUE);
  arrays_ = jpeg_read_coefficients(&cinfo_);
  for (int c = 0; c < cinfo_.num_components; ++c) {
    const jpeg_component_info& comp = cinfo_.comp_info[c];
    // Row by row, as the decoder allows; the whole array is in memory, so the rows stay where they are.
    std::vector<JBLOCKROW>& rows = rows_.emplace_back();
    for (JDIMENSION r = 0; r < comp.height_in_blocks; ++r) {
      rows.push_back(
          *(*cinfo_.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&cinfo_), arrays_[c], r, 1, FALSE));
    }
    // The row pointer is taken only after the list is filled, because growing the list could move
    // it.
    components_.push_back({rows.data(), static_cast<int>(comp.width_in_blocks), static_cast<int>(comp.height_in_blocks),
                           comp.h_samp_factor, comp.v_samp_factor, comp.dc_tbl_no});
  }
}

JPEGCoefficients::~JPEGCoefficients() { jpeg_destroy_decompress(&cinfo_); }

// Returns the bytes each scan costs, counted from the first Huffman table or scan header after the
// previous scan to the end of its coded data. Tables sent for a scan are thus part of its size.
std::vector<std::size_t> ScanSizes(const std::string& jpeg) {
  std::vector<std::size_t> sizes;
  // Skips the two-byte start marker, which has no length field.
  std::size_t at = 2;
  std::size_t scanStart = std::string::npos;
  while (at + 4 <= jpeg.size()) {
    const auto marker = static_cast<unsigned char>(jpeg[at + 1]);
    if (marker == 0xD9) break;
    const std::size_t length = static_cast<unsigned char>(jpeg[at + 2]) << 8 | static_cast<unsigned char>(jpeg[at + 3]);
    if ((marker == 0xC4 || marker == 0xDA) && scanStart == std::string::npos) scanStart = at;
    // The stored length includes its own two bytes but not the marker: a length of 17 moves on by
    // 19.
    at += 2 + length;
    if (marker != 0xDA) continue;
    // The entropy-coded data runs to the next marker that is neither a stuffed zero nor a restart.
    while (at + 1 < jpeg.size() &&
           !(jpeg[at] == '\xFF' && jpeg[at + 1] != 0 && (static_cast<unsigned char>(jpeg[at + 1]) & 0xF8) != 0xD0)) {
      // Masking with 0xF8 maps the restart markers 0xD0 to 0xD7 onto 0xD0, so they count as part
      // of the scan, as does 0xFF followed by zero.
      ++at;
    }
    sizes.push_back(at - scanStart);
    scanStart = std::string::npos;
  }
  return sizes;
}

}  // namespace tools_test
