#pragma once

#include "framework/app_context.hpp"

namespace quillmere::shell {

// The start-up sequence. Returns only after a refused start-up, once the fatal box is closed;
// after a successful start the event loop ends the process itself.
void run();

// The same, with the page configuration given; test programs serve pages of their own.
void run_with(framework::AppContext (*build_app_context)());

}  // namespace quillmere::shell
