/*
 * Decompresses a Brotli stream into a string. Each round grows the output by four times the input
 * size, or by 64 KiB when that is larger, and the loop continues until the decoder stops asking
 * for more room.
 */
#include "render/highlight/packed_data.hpp"

#include <brotli/decode.h>

#include <memory>

#include "util/panic.hpp"

namespace quillmere::highlight {

std::string unpack(const unsigned char* data, std::size_t size) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  std::string text;
  std::size_t available_in = size;
  const std::uint8_t* next_in = data;
  BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
  while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
    std::size_t used = text.size();
    text.resize(used + std::max<std::size_t>(size * 4, 1 << 16));
    std::size_t available_out = text.size() - used;
    auto* next_out = reinterpret_cast<std::uint8_t*>(text.data() + used);
    result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    // Drops the unused tail of this round's chunk, so text holds only decoded bytes before the
    // next round grows it again.
    text.resize(text.size() - available_out);
  }
  // Truncated or malformed input goes to quillmere::panic instead of returning partial text.
  if (result != BROTLI_DECODER_RESULT_SUCCESS) quillmere::panic("built-in highlighting data cannot be decoded");
  return text;
}

}  // namespace quillmere::highlight
