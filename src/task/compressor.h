#pragma once

#include <functional>
#include <stop_token>
#include <string>

#include "base/error.h"
#include "img/compress.h"

namespace task {

// One compressor run: from the image at input to the file at output.
using Compressor =
    std::function<base::Error(const std::string& input, const std::string& output, std::stop_token stop)>;

// The compressor for the option's format, or for the image's own format when the option keeps it; null
// for an unknown option format. It runs the given tools, which must outlive it.
Compressor ChooseCompressor(const img::Tools& tools, const std::string& optionFormat, const std::string& imageFormat);

// True for the formats zorv compresses: "jpg", "png" and "gif".
bool IsCompressible(const std::string& format);

}  // namespace task
