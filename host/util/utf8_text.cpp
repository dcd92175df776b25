/*
 * Checks UTF-8 one sequence at a time and rebuilds text so it always comes out as valid UTF-8.
 * to_readable_text asks sequence_at for each sequence's length and validity and puts U+FFFD in
 * place of each ill-formed one.
 */
#include "util/utf8_text.hpp"

namespace quillmere::utf8 {

Sequence sequence_at(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {1, true};
  // The second byte's range excludes overlong forms (E0, F0), surrogates (ED) and code points
  // above U+10FFFF (F4); every later byte is a plain continuation byte.
  std::size_t continuations = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    continuations = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    continuations = 2;
    // For example, E0 80 fails here because 80 is below A0, so it counts as two ill-formed parts.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    continuations = 3;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {1, false};
  }
  for (std::size_t i = 1; i <= continuations; ++i) {
    // The failing byte is left for the next call, which checks it as a new lead byte.
    if (at + i >= text.size() || byte(i) < low || byte(i) > high) return {i, false};
    // Only the second byte has a narrowed range.
    low = 0x80;
    high = 0xBF;
  }
  return {continuations + 1, true};
}

std::string to_readable_text(std::string_view bytes) {
  std::string readable;
  readable.reserve(bytes.size());
  // kept is where the run of valid bytes not yet copied begins, so valid text is copied in whole
  // runs.
  std::size_t kept = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    const Sequence sequence = sequence_at(bytes, at);
    if (!sequence.is_valid) {
      readable.append(bytes.substr(kept, at - kept)).append(REPLACEMENT_CHARACTER);
      kept = at + sequence.length;
    }
    at += sequence.length;
  }
  return readable.append(bytes.substr(kept));
}

}  // namespace quillmere::utf8
