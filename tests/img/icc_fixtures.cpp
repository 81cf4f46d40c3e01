/*
 * Builds ICC profiles in memory with Little CMS and returns their serialized bytes.
 */
#include "img/icc_fixtures.h"

#include <lcms2.h>

namespace img_testing {

namespace {

// Takes ownership of the profile and closes it. The first save has no buffer and only reports the
// size needed; the second fills the string.
std::string Saved(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::string bytes(size, '\0');
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

}  // namespace

std::string SRGBProfile() { return Saved(cmsCreate_sRGBProfile()); }

std::string AdobeRGBProfile() {
  const cmsCIExyY white{0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 563.0 / 256.0);
  // All three channels share one curve, hence the single free.
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  const std::string bytes = Saved(cmsCreateRGBProfile(&white, &primaries, curves));
  cmsFreeToneCurve(gamma);
  return bytes;
}

}  // namespace img_testing
