/*
 * Gathers libjpeg's output in a fixed buffer and appends it to a string whenever the buffer fills,
 * and once more at the end. libjpeg drives it through three callbacks, which get back to the
 * object from cinfo->dest.
 */
#include "cjpeg_mod/string_destination.h"

#include <new>
#include <type_traits>

#include <jerror.h>

namespace tools {

// The callbacks cast a pointer to manager_ into one to the whole object, which holds only for a
// standard-layout class with manager_ first.
static_assert(std::is_standard_layout_v<StringDestination>);

StringDestination::StringDestination() : manager_() {
  manager_.init_destination = OnStart;
  manager_.empty_output_buffer = OnFull;
  manager_.term_destination = OnEnd;
}

// Catches bad_alloc because an exception must not pass through libjpeg's C frames.
bool StringDestination::Store(std::size_t count) noexcept {
  try {
    bytes_.append(reinterpret_cast<const char*>(buffer_), count);
  } catch (const std::bad_alloc&) {
    return false;
  }
  manager_.next_output_byte = buffer_;
  manager_.free_in_buffer = sizeof buffer_;
  return true;
}

void StringDestination::OnStart(j_compress_ptr cinfo) {
  auto* self = reinterpret_cast<StringDestination*>(cinfo->dest);
  self->manager_.next_output_byte = self->buffer_;
  self->manager_.free_in_buffer = sizeof self->buffer_;
}

boolean StringDestination::OnFull(j_compress_ptr cinfo) {
  // libjpeg calls this with the whole buffer full, whatever free_in_buffer says.
  if (!reinterpret_cast<StringDestination*>(cinfo->dest)->Store(sizeof buffer_)) {
    ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  }
  return TRUE;
}

void StringDestination::OnEnd(j_compress_ptr cinfo) {
  auto* self = reinterpret_cast<StringDestination*>(cinfo->dest);
  // With 65000 of the 65536 bytes still free, the last 536 are stored.
  if (!self->Store(sizeof self->buffer_ - self->manager_.free_in_buffer)) {
    ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
  }
}

}  // namespace tools
