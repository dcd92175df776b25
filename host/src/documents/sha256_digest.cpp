/*
 * Hashes the bytes in one pass with a GLib SHA-256 checksum, which is freed on every exit, and
 * copies the result into a fixed-size Sha256Digest.
 */
#include "documents/sha256_digest.hpp"

#include <glib.h>

#include <memory>

#include "util/panic.hpp"

namespace quillmere::documents {

Sha256Digest sha256_digest(std::string_view bytes) {
  const std::unique_ptr<GChecksum, decltype(&g_checksum_free)> checksum(g_checksum_new(G_CHECKSUM_SHA256),
                                                                        &g_checksum_free);
  g_checksum_update(checksum.get(), reinterpret_cast<const guchar*>(bytes.data()), static_cast<gssize>(bytes.size()));
  Sha256Digest digest{};
  gsize length = digest.size();
  g_checksum_get_digest(checksum.get(), digest.data(), &length);
  // GLib reports how many bytes it wrote, and anything short of the full size would leave zeros in
  // the digest.
  if (length != digest.size()) panic("SHA-256 digest of unexpected length");
  return digest;
}

}  // namespace quillmere::documents
