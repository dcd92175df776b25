#pragma once
// Native file dialogs and message boxes for the page, owned by the page's window.

#include <string>

#include "framework/component.hpp"

namespace quillmere::framework {

class DialogComponent : public Component {
 public:
  explicit DialogComponent(std::string box_title) : box_title_(std::move(box_title)) {}

  std::string_view page_script() const override { return "/dialog.js"; }
  bool handles(std::string_view operation) const override;
  void handle(FrameworkCall call) override;

 private:
  std::string box_title_;  // every message and confirm box carries it
};

}  // namespace quillmere::framework
