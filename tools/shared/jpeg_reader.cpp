#include "shared/jpeg_reader.h"

namespace tools {

namespace {

[[noreturn]] void Fail(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JpegErrors*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, errors->message);
  std::longjmp(errors->jump, 1);
}

// Level -1 is a warning; higher levels are trace messages, which are not wanted.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level < 0) {
    Fail(cinfo);
  }
}

}  // namespace

JpegErrors::JpegErrors() : base() {
  jpeg_std_error(&base);
  base.error_exit = Fail;
  base.emit_message = OnMessage;
}

JpegReader::JpegReader(std::string_view bytes) : bytes_(bytes) {
  cinfo.err = &errors.base;
  jpeg_create_decompress(&cinfo);
  jpeg_save_markers(&cinfo, JPEG_COM, 0xFFFF);
  for (int n = 0; n < 16; ++n) {
    jpeg_save_markers(&cinfo, JPEG_APP0 + n, 0xFFFF);
  }
}

JpegReader::~JpegReader() { jpeg_destroy_decompress(&cinfo); }

void JpegReader::ReadHeader() {
  // An empty input is an error too, reported through errors.jump like every other.
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes_.data()), bytes_.size());
  jpeg_read_header(&cinfo, TRUE);
}

}  // namespace tools
