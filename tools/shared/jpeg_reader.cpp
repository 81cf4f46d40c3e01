#include "shared/jpeg_reader.h"

namespace tools {

namespace {

[[noreturn]] void Fail(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<JPEGErrors*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, errors->Message);
  std::longjmp(errors->Jump, 1);
}

// Level -1 is a warning; higher levels are trace messages, which are not wanted.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level < 0) {
    Fail(cinfo);
  }
}

}  // namespace

JPEGErrors::JPEGErrors() : Base() {
  jpeg_std_error(&Base);
  Base.error_exit = Fail;
  Base.emit_message = OnMessage;
}

JPEGReader::JPEGReader(std::string_view bytes) : bytes_(bytes) {
  Cinfo.err = &Errors.Base;
  jpeg_create_decompress(&Cinfo);
  jpeg_save_markers(&Cinfo, JPEG_COM, 0xFFFF);
  for (int n = 0; n < 16; ++n) {
    jpeg_save_markers(&Cinfo, JPEG_APP0 + n, 0xFFFF);
  }
}

JPEGReader::~JPEGReader() { jpeg_destroy_decompress(&Cinfo); }

void JPEGReader::ReadHeader() {
  // An empty input is an error too, reported through errors.jump like every other.
  jpeg_mem_src(&Cinfo, reinterpret_cast<const unsigned char*>(bytes_.data()), bytes_.size());
  jpeg_read_header(&Cinfo, TRUE);
}

}  // namespace tools
