// The scan costs against the scans libjpeg writes, and the script search against libjpeg's own script.
#include "cjpeg_mod/scan_cost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cjpeg_mod/scan_search.h"
#include "tools/jpeg_coefficients.h"

namespace tools {
namespace {

// Ss and Se bound the coefficient band, with 0 to 0 meaning DC. Ah is the bit position the earlier
// scan stopped at, 0 for a first scan, and Al the one this scan reaches. libjpeg has room for four
// component indexes, so `components` must not be longer.
jpeg_scan_info Scan(std::vector<int> components, int ss, int se, int ah, int al) {
  jpeg_scan_info scan{};
  scan.comps_in_scan = static_cast<int>(components.size());
  for (std::size_t i = 0; i < components.size(); ++i) scan.component_index[i] = components[i];
  scan.Ss = ss;
  scan.Se = se;
  scan.Ah = ah;
  scan.Al = al;
  return scan;
}

// Every kind of scan: interleaved DC with its refinement, split and whole AC bands, refinements of one and
// of two bits.
const std::vector<jpeg_scan_info> kEveryKind = {
    Scan({0, 1, 2}, 0, 0, 0, 1), Scan({0}, 1, 5, 0, 2),  Scan({1}, 1, 63, 0, 1),
    Scan({2}, 1, 63, 0, 0),      Scan({0}, 6, 63, 0, 2), Scan({0}, 1, 63, 2, 1),
    Scan({1}, 1, 63, 1, 0),      Scan({0}, 1, 63, 1, 0), Scan({0, 1, 2}, 0, 0, 1, 0),
};

// Picks the cost function the way libjpeg picks a coder: Ss tells DC from AC, and Ah tells a first
// scan from a refinement.
std::size_t Predicted(const std::vector<ComponentCoefficients>& all, const jpeg_scan_info& scan, int mcuColumns,
                      int mcuRows) {
  std::vector<ComponentCoefficients> in;
  for (int i = 0; i < scan.comps_in_scan; ++i) in.push_back(all[scan.component_index[i]]);
  if (scan.Ss == 0) {
    return scan.Ah == 0 ? FirstDCScanBytes(in, scan.Al, mcuColumns, mcuRows)
                        : RefineDCScanBytes(in, mcuColumns, mcuRows);
  }
  // Progressive JPEG allows only one component in an AC scan, so in[0] is the whole scan. DC scans
  // may interleave several, which is why they need the MCU counts.
  const SparseAC sparse = SparseACOf(in[0]);
  const Band band{scan.Ss, scan.Se};
  // The first-scan function prices a list of bands at once; a span of one band gives one result,
  // taken with [0].
  return scan.Ah == 0 ? FirstACScanBytes(sparse, scan.Al, {&band, 1})[0] : RefineACScanBytes(sparse, band, scan.Ah);
}

// Writes the coefficients again with a script (libjpeg's own without one), as cjpeg-mod does.
std::string Rewrite(tools_test::JPEGCoefficients& read, const std::vector<jpeg_scan_info>* script) {
  jpeg_compress_struct out = {};
  jpeg_error_mgr errors;
  out.err = jpeg_std_error(&errors);
  jpeg_create_compress(&out);
  // With a null buffer and zero size, jpeg_mem_dest allocates the memory itself. Both variables
  // hold their final values only after jpeg_finish_compress, and the caller must free the buffer.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&out, &buffer, &size);
  // Must come before the settings below, because it resets the object to libjpeg's defaults, which
  // clears the scan script and optimize_coding.
  jpeg_copy_critical_parameters(&read.Cinfo(), &out);
  out.optimize_coding = TRUE;
  if (script) {
    // libjpeg keeps this pointer and does not copy the script, so the vector must stay alive and
    // unchanged until compression finishes.
    out.scan_info = script->data();
    out.num_scans = static_cast<int>(script->size());
  } else {
    jpeg_simple_progression(&out);
  }
  // Only registers the arrays, which belong to `read`; the scans are coded in
  // jpeg_finish_compress. `read` must therefore outlive that call.
  jpeg_write_coefficients(&out, read.Arrays());
  jpeg_finish_compress(&out);
  jpeg_destroy_compress(&out);
  std::string jpeg(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return jpeg;
}

TEST(ScanCost, CountsTheBytesOfEachScanThatLibjpegWrites) {
  for (const auto& [samplingFactor, jpegQuality] : {std::pair(1, 40), std::pair(2, 90)}) {
    // Named anew: the lambda below captures them, and clang 14 captures no structured binding.
    const int sampling = samplingFactor;
    const int quality = jpegQuality;
    SCOPED_TRACE("sampling " + std::to_string(sampling) + " quality " + std::to_string(quality));
    const std::vector<std::uint8_t> pixels = tools_test::MakeTestPicture(203, 117, 3);
    const std::string jpeg = tools_test::EncodeWithLibjpeg(pixels, 203, 117, 3, [&](jpeg_compress_struct& c) {
      jpeg_set_quality(&c, quality, TRUE);
      // Only the luma factors change, so 2 halves the chroma both ways. As 203x117 is no multiple
      // of the MCU size, the edges are partial: 26 x 15 MCUs of 8 pixels at sampling 1, 13 x 8 of
      // 16 at sampling 2.
      c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = sampling;
    });
    tools_test::JPEGCoefficients read(jpeg);
    const std::vector<std::size_t> actual = tools_test::ScanSizes(Rewrite(read, &kEveryKind));
    // A differing count would pair predictions with the wrong scans or index past the end of
    // `actual`.
    ASSERT_EQ(actual.size(), kEveryKind.size());
    for (std::size_t i = 0; i < kEveryKind.size(); ++i) {
      const std::size_t predicted = Predicted(read.Components(), kEveryKind[i], read.MCUColumns(), read.MCURows());
      // Only the zero bytes stuffed after 0xFF in the data are not counted.
      EXPECT_LE(predicted, actual[i]) << "scan " << i;
      // The allowance is one percent plus two bytes, in whole numbers: a prediction of 5000 admits
      // up to 5052.
      EXPECT_LE(actual[i], predicted + predicted / 100 + 2) << "scan " << i;
    }
  }
}

TEST(ScanSearch, WritesAValidScriptNoLargerThanLibjpegsOwn) {
  // Three components exercise scripts with chroma, one the grey case, where the second argument to
  // SmallestScript is false.
  for (const int components : {3, 1}) {
    SCOPED_TRACE(std::to_string(components) + " components");
    const std::vector<std::uint8_t> pixels = tools_test::MakeTestPicture(160, 96, components);
    const std::string jpeg = tools_test::EncodeWithLibjpeg(
        pixels, 160, 96, components, [](jpeg_compress_struct& c) { jpeg_set_quality(&c, 70, TRUE); });
    tools_test::JPEGCoefficients read(jpeg);
    const std::vector<jpeg_scan_info> script =
        SmallestScript(read.Components(), components == 3, read.MCUColumns(), read.MCURows());
    const std::string searched = Rewrite(read, &script);
    // Both sides rewrite the same coefficients, so the size difference comes from the scripts
    // alone.
    EXPECT_LT(searched.size(), Rewrite(read, nullptr).size());
    // The same coefficients come back.
    tools_test::JPEGCoefficients again(searched);
    // Smaller output proves nothing if a scan or a refinement bit was left out, so all 64
    // coefficients of each block are compared. Both readers must stay alive meanwhile, as they
    // hold the coefficients.
    for (int c = 0; c < components; ++c) {
      const ComponentCoefficients a = read.Components()[c];
      const ComponentCoefficients b = again.Components()[c];
      for (int row = 0; row < a.HeightInBlocks; ++row) {
        for (int column = 0; column < a.WidthInBlocks; ++column) {
          ASSERT_TRUE(std::equal(a.Rows[row][column], a.Rows[row][column] + 64, b.Rows[row][column]));
        }
      }
    }
  }
}

}  // namespace
}  // namespace tools
