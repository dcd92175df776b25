#pragma once
// A mutex-guarded record that remembers when a panic unwound through a holder of its lock.
// Each lock tells whether an earlier holder panicked; the caller decides whether to panic or to
// go on without the record.

#include <exception>
#include <mutex>

namespace quillmere {

template <class T>
class Poisonable {
 public:
  class Guard {
   public:
    explicit Guard(Poisonable& owner) : owner_(owner), lock_(owner.mutex_) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() {
      if (std::uncaught_exceptions() > entry_exceptions_) owner_.poisoned_ = true;
    }
    bool poisoned() const { return owner_.poisoned_; }
    T& operator*() { return owner_.value_; }
    T* operator->() { return &owner_.value_; }

   private:
    Poisonable& owner_;
    std::unique_lock<std::mutex> lock_;
    int entry_exceptions_ = std::uncaught_exceptions();
  };

  Guard lock() { return Guard(*this); }

  // What a holder that panicked leaves behind; tests use it to reach the poisoned paths.
  void poison() {
    std::lock_guard lock(mutex_);
    poisoned_ = true;
  }

 private:
  std::mutex mutex_;
  bool poisoned_ = false;
  T value_{};
};

}  // namespace quillmere
