#pragma once
// Runs work on GIO's worker thread pool; the caller keeps nothing of the task.

#include <functional>

namespace quillmere::framework {

void spawn_task(std::function<void()> work);

}  // namespace quillmere::framework
