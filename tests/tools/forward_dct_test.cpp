// Our DCT stands in for libjpeg's accurate integer one: quantized our way, its coefficients must be the very
// ones libjpeg's own pipeline writes.
#include "cjpeg_mod/forward_dct.h"

#include <gtest/gtest.h>

#include <array>

#include "cjpeg_mod/trellis.h"
#include "tools/jpeg_coefficients.h"

namespace tools {
namespace {

TEST(ForwardDCT, QuantizesToTheCoefficientsOfLibjpegsOwnPipeline) {
  constexpr int kWidth = 96;
  constexpr int kHeight = 64;
  const std::vector<std::uint8_t> pixels = tools_test::MakeTestPicture(kWidth, kHeight, 1);
  // All ones shows the transform at its finest; a real table checks the rounding too.
  std::array<unsigned int, 64> ones;
  ones.fill(1);
  std::array<unsigned int, 64> graded;
  for (int i = 0; i < 64; ++i) graded[i] = 3 + static_cast<unsigned>(i % 8 + i / 8) * 5;
  for (const auto& table : {ones, graded}) {
    const std::string jpeg = tools_test::EncodeWithLibjpeg(pixels, kWidth, kHeight, 1, [&](jpeg_compress_struct& c) {
      c.dct_method = JDCT_ISLOW;
      jpeg_add_quant_table(&c, 0, table.data(), 100, FALSE);
    });
    tools_test::JPEGCoefficients read(jpeg);
    const ComponentCoefficients grey = read.Components()[0];
    const ScaledStep steps = StepsOf(*read.Cinfo().comp_info[0].quant_table);
    int mismatches = 0;
    for (int row = 0; row < grey.HeightInBlocks; ++row) {
      for (int column = 0; column < grey.WidthInBlocks; ++column) {
        std::array<std::int16_t, 64> dct;
        ForwardDCT(&pixels[static_cast<std::size_t>(row) * 8 * kWidth + column * 8], kWidth, dct.data());
        for (int i = 0; i < 64; ++i) mismatches += RoundQuantize(dct[i], steps.Step[i]) != grey.Rows[row][column][i];
      }
    }
    EXPECT_EQ(mismatches, 0) << "table starting " << table[0];
  }
}

}  // namespace
}  // namespace tools
