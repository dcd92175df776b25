/*
 * Starts the shell, which runs the program until it returns.
 */
#include "shell/run.hpp"

int main() {
  quillmere::shell::run();
  return 0;
}
