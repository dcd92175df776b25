#pragma once
// A framework component: a page script injected before the page's own scripts, and the framework
// operations of its kind that the page may request ("dialog.open", "opener.open_url", ...).

#include <gtk/gtk.h>

#include <string>
#include <string_view>

#include "framework/command_call.hpp"

namespace quillmere::framework {

struct FrameworkCall {
  std::string operation;
  std::string options_json;  // the operation's options object as JSON text
  CommandReply reply;
  GtkWindow* owner;  // the window of the page that asked
};

class Component {
 public:
  virtual ~Component() = default;
  virtual std::string_view page_script() const = 0;
  virtual bool handles(std::string_view operation) const = 0;
  // Main thread; answers the call's reply, now or later.
  virtual void handle(FrameworkCall call) = 0;
};

}  // namespace quillmere::framework
