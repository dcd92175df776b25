/*
 * Checks UTF-8 with simdjson's validator and lower-cases text with an ICU case map in the root
 * locale, starting with a buffer the size of the input.
 */
#include "documents/unicode_text.hpp"

#include <simdjson.h>
#include <unicode/ucasemap.h>

#include <memory>

#include "util/panic.hpp"

namespace quillmere::documents {

bool is_valid_utf8(std::string_view bytes) { return simdjson::validate_utf8(bytes.data(), bytes.size()); }

std::string to_lower_case(std::string_view text) {
  // The root locale, not the process's: a Turkish locale must not turn "I" into a dotless "ı".
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<UCaseMap, decltype(&ucasemap_close)> case_map(ucasemap_open("", 0, &status), &ucasemap_close);
  if (U_FAILURE(status)) panic("ICU case map unavailable");
  std::string lowered(text.size(), '\0');
  for (;;) {
    // ICU calls do nothing when handed a failure status, so a leftover overflow code would block
    // the retry.
    status = U_ZERO_ERROR;
    const int32_t length = ucasemap_utf8ToLower(case_map.get(), lowered.data(), static_cast<int32_t>(lowered.size()),
                                                text.data(), static_cast<int32_t>(text.size()), &status);
    // ICU gives the length it needs: lowering "İ" (2 bytes) yields "i" plus a combining dot (3
    // bytes), so the buffer grows to 3 and the call runs again.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      lowered.resize(static_cast<std::size_t>(length));
      continue;
    }
    if (U_FAILURE(status)) panic("lower-casing failed on valid UTF-8");
    lowered.resize(static_cast<std::size_t>(length));
    return lowered;
  }
}

}  // namespace quillmere::documents
