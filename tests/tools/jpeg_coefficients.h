#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "cjpeg_mod/scan_cost.h"

// libjpeg run directly in the encoder's tests: pictures encoded by its own pipeline and the quantized
// coefficients of a JPEG read back.
namespace tools_test {

// A w x h picture of `components` channels (RGB or grey) with gradients, edges and noise, the same each time.
std::vector<std::uint8_t> MakeTestPicture(int width, int height, int components);

// The picture encoded by libjpeg's own pipeline after `setup` has changed its defaults.
std::string EncodeWithLibjpeg(const std::vector<std::uint8_t>& pixels, int width, int height, int components,
                              const std::function<void(jpeg_compress_struct&)>& setup);

// A JPEG's quantized coefficients, as libjpeg reads them, held as long as the object lives.
class JPEGCoefficients {
 public:
  explicit JPEGCoefficients(const std::string& jpeg);
  ~JPEGCoefficients();
  JPEGCoefficients(const JPEGCoefficients&) = delete;
  JPEGCoefficients& operator=(const JPEGCoefficients&) = delete;

  std::vector<tools::ComponentCoefficients> Components() const { return components_; }
  jpeg_decompress_struct& Cinfo() { return cinfo_; }
  jvirt_barray_ptr* Arrays() { return arrays_; }
  int MCUColumns() const { return static_cast<int>(cinfo_.MCUs_per_row); }
  int MCURows() const { return static_cast<int>(cinfo_.MCU_rows_in_scan); }

 private:
  std::string jpeg_;
  jpeg_error_mgr errors_;
  jpeg_decompress_struct cinfo_ = {};
  jvirt_barray_ptr* arrays_ = nullptr;
  std::vector<std::vector<JBLOCKROW>> rows_;
  std::vector<tools::ComponentCoefficients> components_;
};

// The bytes of each scan of a JPEG: from its first DHT or SOS segment to the next scan's or the end marker.
std::vector<std::size_t> ScanSizes(const std::string& jpeg);

}  // namespace tools_test
