/*
 * Opens a path on which no component is a symbolic link. It tries openat2 with RESOLVE_NO_SYMLINKS
 * first; when that call is missing or filtered, it walks the components one folder at a time with
 * O_NOFOLLOW.
 */
#include "platform/open_without_links.hpp"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/path_argument.hpp"
#include "platform/system_error_text.hpp"

namespace quillmere::platform {
namespace {

std::vector<std::string> components_of(const std::string& path) {
  std::vector<std::string> components;
  std::size_t start = 0;
  while (start <= path.size()) {
    // A missing slash counts as the end of the text, and empty pieces are dropped, so "/a//b/"
    // gives "a" and "b".
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (end > start) components.emplace_back(path, start, end - start);
    start = end + 1;
  }
  return components;
}

}  // namespace

Result<FileDescriptor> open_without_links(const std::string& path, int flags) {
  if (!is_valid_path_argument(path)) return fail(system_error_text(EINVAL));
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  how.resolve = RESOLVE_NO_SYMLINKS;
  // Called through syscall(2), which returns the new descriptor, or -1 with errno set.
  const long descriptor = syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how);
  if (descriptor >= 0) return FileDescriptor(static_cast<int>(descriptor));
  // Older kernels lack the call; some container filters answer EPERM for calls they do not know.
  if (errno != ENOSYS && errno != EPERM) return fail(last_system_error_text());
  return open_without_links_by_walk(path, flags);
}

Result<FileDescriptor> open_without_links_by_walk(const std::string& path, int flags) {
  if (!is_valid_path_argument(path) || path.empty()) return fail(system_error_text(path.empty() ? ENOENT : EINVAL));
  const std::vector<std::string> components = components_of(path);
  // The walk starts at the root for an absolute path and at the current folder otherwise.
  FileDescriptor folder(open(path.starts_with('/') ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder.is_open()) return fail(last_system_error_text());
  // O_PATH needs no read permission on the folders, like a lookup by name.
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    // Each step must reach a folder without following a link; assigning to folder closes the
    // previous one.
    FileDescriptor next(openat(folder.get(), components[i].c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.is_open()) return fail(last_system_error_text());
    folder = std::move(next);
  }
  // A path of slashes only, such as "/", has no components, so the starting folder itself is
  // opened as ".".
  const char* last = components.empty() ? "." : components.back().c_str();
  FileDescriptor file(openat(folder.get(), last, flags | O_NOFOLLOW | O_CLOEXEC));
  if (!file.is_open()) return fail(last_system_error_text());
  return file;
}

}  // namespace quillmere::platform
