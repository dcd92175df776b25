#pragma once
// A window of the running application, by label. Called from another thread, each operation is
// carried out by the main thread while the caller waits.

#include <memory>
#include <string>

#include "framework/host_error.hpp"
#include "util/result.hpp"

namespace quillmere::framework {

struct AppCore;

class HostWindow {
 public:
  HostWindow(std::weak_ptr<AppCore> core, std::string label) : core_(std::move(core)), label_(std::move(label)) {}

  Result<bool> is_shown() const;
  Result<void> make_visible() const;
  Result<void> destroy() const;
  const std::string& label() const { return label_; }

 private:
  std::weak_ptr<AppCore> core_;
  std::string label_;
};

}  // namespace quillmere::framework
