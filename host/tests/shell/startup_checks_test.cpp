/*
 * Checks two startup conditions on the machine the tests run on. The running kernel must report a
 * major version of at least 4. The web runtime probe must accept only an existing file with
 * execute permission, and must reject a folder, a missing path or a file without execute bits.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/os_version.hpp"
#include "platform/web_runtime.hpp"

namespace quillmere::platform {
namespace {

TEST(StartupChecks, this_kernel_reports_a_major_version_the_program_accepts) {
  auto major = kernel_major_version();
  ASSERT_TRUE(major.has_value());
  EXPECT_GE(*major, 4u);
}

TEST(StartupChecks, the_web_runtime_counts_only_as_an_executable_file) {
  const auto folder = std::filesystem::temp_directory_path() / ("runtime-probe-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto helper = folder / "WebKitWebProcess";
  std::ofstream(helper) << "#!/bin/sh\n";
  // Mode 0644 gives no execute bit to anyone, so the same file must fail here and pass once it is
  // made 0755.
  chmod(helper.c_str(), 0644);
  EXPECT_FALSE(is_web_runtime_installed(helper));
  chmod(helper.c_str(), 0755);
  EXPECT_TRUE(is_web_runtime_installed(helper));
  EXPECT_FALSE(is_web_runtime_installed(folder));
  EXPECT_FALSE(is_web_runtime_installed(folder / "missing"));
  // This expects the helper at web_process_helper_path to be installed on the test machine.
  EXPECT_TRUE(is_web_runtime_installed(web_process_helper_path()));
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace quillmere::platform
