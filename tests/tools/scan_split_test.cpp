/*
 * Tests dividing a progressive script between a luma and a colour encoder, and cutting a JPEG into
 * scans that join back together. The scripts come from libjpeg itself, through a small wrapper
 * that owns the compress object. The split is checked by following its order list back to the
 * original script, and the cut by rejoining the pieces and by feeding it truncated files.
 */
#include "cjpeg_mod/scan_split.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include <jpeglib.h>

#include "cjpeg_mod/jpeg_scans.h"
#include "tools/tool_fixtures.h"

namespace tools {
namespace {

// Indexes past comps_in_scan are unused and may hold anything, so only those in use are compared.
bool SameScan(const jpeg_scan_info& a, const jpeg_scan_info& b) {
  if (a.comps_in_scan != b.comps_in_scan || a.Ss != b.Ss || a.Se != b.Se || a.Ah != b.Ah || a.Al != b.Al) {
    return false;
  }
  for (int i = 0; i < a.comps_in_scan; ++i) {
    if (a.component_index[i] != b.component_index[i]) return false;
  }
  return true;
}

// libjpeg's progressive script for the colour space, through a compress object set up for it.
class Script {
 public:
  // The order matters: jpeg_set_defaults derives the JPEG colour space and component count from
  // in_color_space, and jpeg_simple_progression chooses its script from those. JCS_RGB therefore
  // yields the YCbCr script.
  Script(J_COLOR_SPACE space, int components) {
    cinfo_.err = jpeg_std_error(&errors_);
    jpeg_create_compress(&cinfo_);
    cinfo_.image_width = 16;
    cinfo_.image_height = 16;
    cinfo_.input_components = components;
    cinfo_.in_color_space = space;
    jpeg_set_defaults(&cinfo_);
    jpeg_simple_progression(&cinfo_);
  }
  ~Script() { jpeg_destroy_compress(&cinfo_); }
  // The span points into memory owned by cinfo_, so it must not be used after the Script is gone.
  std::span<const jpeg_scan_info> Scans() const { return {cinfo_.scan_info, static_cast<size_t>(cinfo_.num_scans)}; }

 private:
  jpeg_error_mgr errors_;
  jpeg_compress_struct cinfo_ = {};
};

TEST(ScanSplit, GivesTheLumaAcScansToTheLumaEncoderAndKeepsTheScriptsOrder) {
  const Script ycc(JCS_RGB, 3);
  const auto split = SplitLumaScans(ycc.Scans());
  ASSERT_TRUE(split);
  ASSERT_EQ(split->Order.size(), ycc.Scans().size());
  for (std::size_t i = 0; i < split->Order.size(); ++i) {
    // Each entry names the encoder and the position within its script, so walking Order must
    // reproduce the original sequence.
    const auto [luma, index] = split->Order[i];
    const jpeg_scan_info& scan = ycc.Scans()[i];
    const auto& script = luma ? split->LumaScript : split->ColorScript;
    ASSERT_LT(index, script.size());
    EXPECT_TRUE(SameScan(script[index], scan)) << "scan " << i;
    EXPECT_EQ(luma, scan.Ss > 0 && scan.component_index[0] == 0) << "scan " << i;
  }
  // The luma encoder starts with a DC scan of its own, of its one component, which the output leaves out.
  const jpeg_scan_info& dc = split->LumaScript.front();
  EXPECT_EQ(dc.Ss, 0);
  EXPECT_EQ(dc.comps_in_scan, 1);
  EXPECT_EQ(dc.component_index[0], 0);
  // The extra one is that added DC scan. Of libjpeg's 10 scans, 4 are luma AC, so the scripts hold
  // 6 and 4 + 1 = 5, together 11.
  EXPECT_EQ(split->ColorScript.size() + split->LumaScript.size(), ycc.Scans().size() + 1);
}

TEST(ScanSplit, LeavesAScriptOfOneComponentWhole) {
  const Script grey(JCS_GRAYSCALE, 1);
  EXPECT_FALSE(SplitLumaScans(grey.Scans()));
}

TEST(JPEGScans, CutsAtEachScanAndJoinsBackToTheSameFile) {
  const std::string jpeg = tools_test::MakeQuadrantJPEG({{JPEG_COM, "comment"}}, false, true);
  auto [cut, err] = CutAtScans(jpeg);
  ASSERT_FALSE(err) << err.Message();
  // The temporary Script lives until the end of this statement, long enough for its span to be
  // read.
  EXPECT_EQ(cut.Scans.size(), static_cast<std::size_t>(Script(JCS_RGB, 3).Scans().size()));
  EXPECT_EQ(JoinScans(cut.Header, cut.Scans), jpeg);
  // These cuts drop the end marker, stop halfway through the file, and leave one byte after the
  // start marker. Each has to return an error rather than a shorter list of scans.
  for (const std::size_t keep : {jpeg.size() - 2, jpeg.size() / 2, std::size_t{3}}) {
    EXPECT_TRUE(CutAtScans(jpeg.substr(0, keep)).second) << "cut at " << keep;
  }
}

}  // namespace
}  // namespace tools
