#pragma once
// The two contents that the kill test's saving child alternates between. Different lengths and
// fill bytes make any mixture of the two, or a cut, show.

#include <string>

namespace quillmere::documents_test {

inline std::string kill_test_content(int which) {
  return which == 0 ? std::string(20'000, 'A') + "\n" : std::string(30'001, 'B');
}

}  // namespace quillmere::documents_test
