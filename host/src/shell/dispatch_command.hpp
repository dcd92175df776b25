#pragma once
// The host's command table: picks the command by its exact name, takes its arguments by key in
// table order, runs it and answers the call once.

#include "framework/command_call.hpp"

namespace quillmere::shell {

// True when the name is in the table (the call is then answered, or will be by its task); false
// leaves the call to the framework's not-found answer.
bool dispatch_command(framework::CommandCall call);

}  // namespace quillmere::shell
