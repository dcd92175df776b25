// The real program with a page that never shows its window, for the window fallback test.
#include "config/app_config.hpp"
#include "shell/run.hpp"

namespace quillmere {
const framework::EmbeddedFileTable& hidden_page_files();
}

int main() {
  quillmere::shell::run_with([] {
    auto context = quillmere::build_app_context();
    context.page_files = &quillmere::hidden_page_files();
    return context;
  });
  return 0;
}
