// Saves the two kill-test contents in turn to the file named by its argument until it is killed.
// The kill test kills it at random moments and checks what the file holds. One byte on standard
// output says the saving has begun, so that the kills land among the saves, not in start-up.

#include <unistd.h>

#include <cstdio>
#include <string>

#include "documents/safe_save.hpp"
#include "safe_save_kill_contents.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: safe_save_loop TARGET\n");
    return 2;
  }
  const std::string target = argv[1];
  const std::string contents[2] = {quillmere::documents_test::kill_test_content(0),
                                   quillmere::documents_test::kill_test_content(1)};
  if (write(STDOUT_FILENO, "s", 1) != 1) return 3;
  for (unsigned long round = 1;; ++round) {
    auto saved = quillmere::documents::safe_save(target, contents[round % 2]);
    if (!saved) {
      std::fprintf(stderr, "%s\n", saved.error().c_str());
      return 1;
    }
  }
}
