#pragma once
// Real temporary folders and small file helpers for the document-file tests.

#include <linux/capability.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <grp.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace quillmere::documents_test {

class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillmere-documents-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    char* resolved = realpath(path_.c_str(), nullptr);
    canonical_ = resolved;
    free(resolved);
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::string& path() const { return path_; }
  // The folder as realpath reports it, which is how canonical paths begin.
  const std::string& canonical() const { return canonical_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string canonical_;
};

inline void write_file(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline mode_t permission_bits(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

// Names in folder that a save of `name` would use for its temporary files.
inline std::vector<std::string> temporary_files_of(const std::string& folder, const std::string& name) {
  std::vector<std::string> found;
  const std::string prefix = "." + name + ".quillmere-";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string entry_name = entry.path().filename().string();
    if (entry_name.starts_with(prefix)) found.push_back(entry_name);
  }
  return found;
}

// Runs the test body in another current folder and goes back afterwards.
class CurrentFolderChange {
 public:
  explicit CurrentFolderChange(const std::string& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~CurrentFolderChange() { std::filesystem::current_path(previous_); }
  CurrentFolderChange(const CurrentFolderChange&) = delete;
  CurrentFolderChange& operator=(const CurrentFolderChange&) = delete;

 private:
  std::filesystem::path previous_;
};

// The text that body gives in a child process of its own; what went wrong otherwise.
inline std::string text_of_child(const std::function<std::string()>& body) {
  int ends[2];
  if (pipe(ends) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    const std::string text = body();
    const ssize_t ignored = write(ends[1], text.data(), text.size());
    (void)ignored;
    _exit(0);
  }
  close(ends[1]);
  std::string text;
  char buffer[4096];
  for (ssize_t count; (count = read(ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(count));
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? text : "the child did not finish";
}

// Runs body in a child process that permission bits bind even when the tests run as root: the
// child drops the capabilities that let root read, write and search any file. Gives body's text,
// or what went wrong with the child.
inline std::string run_bound_by_permission_bits(const std::function<std::string()>& body) {
  return text_of_child([&]() -> std::string {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (syscall(SYS_capget, &header, data) != 0) return "cannot drop capabilities";
    data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    if (syscall(SYS_capset, &header, data) != 0) return "cannot drop capabilities";
    return body();
  });
}

// Runs body as another user, with the given groups, in a child process (root only: the caller
// skips otherwise). Users need no entry in /etc/passwd: the kernel knows them by number.
inline std::string run_as_user(uid_t user, gid_t group, std::vector<gid_t> groups, const std::function<std::string()>& body) {
  return text_of_child([&]() -> std::string {
    if (setgroups(groups.size(), groups.data()) != 0 || setgid(group) != 0 || setuid(user) != 0) return "cannot become the user";
    return body();
  });
}

}  // namespace quillmere::documents_test
