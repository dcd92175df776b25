#pragma once
// Process-wide values registered by type; the framework hands them to the setup step and commands.

#include <memory>
#include <typeindex>
#include <unordered_map>

namespace quillmere::framework {

class SharedStates {
 public:
  template <class T>
  void add(std::shared_ptr<T> value) {
    values_[std::type_index(typeid(T))] = std::move(value);
  }

  // Null when no value of this type was registered.
  template <class T>
  std::shared_ptr<T> find() const {
    auto found = values_.find(std::type_index(typeid(T)));
    if (found == values_.end()) return nullptr;
    return std::static_pointer_cast<T>(found->second);
  }

 private:
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace quillmere::framework
