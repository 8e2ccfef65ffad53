// Secrets in memory: strings whose memory is zeroed before it is released or reused.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace base {

// Zeroes every block it gives back, so that a string growing or shrinking leaves no copy.
template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() noexcept = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}  // NOLINT
  T* allocate(std::size_t n) { return std::allocator<T>{}.allocate(n); }
  void deallocate(T* block, std::size_t n) noexcept;
  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept {
    return true;
  }
};

void wipe_bytes(void* block, std::size_t size) noexcept;

template <class T>
void WipingAllocator<T>::deallocate(T* block, std::size_t n) noexcept {
  wipe_bytes(block, n * sizeof(T));
  std::allocator<T>{}.deallocate(block, n);
}

using WipedString = std::basic_string<char, std::char_traits<char>, WipingAllocator<char>>;

// Overwrites the whole buffer of `text` (up to its capacity, the short-string buffer
// included) with zeros and leaves it empty. A std::string that grows reallocates and leaves
// its old buffer behind unwiped: reserve a secret's full size before filling it, or hold it
// in a WipedString.
template <class Allocator>
void wipe(std::basic_string<char, std::char_traits<char>, Allocator>& text) noexcept {
  text.resize(text.capacity());  // within capacity: no reallocation, the tail becomes zeros
  wipe_bytes(text.data(), text.size());
  text.clear();
}

// Wipes the string it watches when the scope ends, however it ends.
class ScopedWipe {
 public:
  explicit ScopedWipe(std::string& text) noexcept : text_(text) {}
  ScopedWipe(const ScopedWipe&) = delete;
  ScopedWipe& operator=(const ScopedWipe&) = delete;
  ~ScopedWipe() { wipe(text_); }

 private:
  std::string& text_;
};

// Text that holds a secret (a token, a record's JSON).
class SecretString {
 public:
  SecretString() = default;
  explicit SecretString(std::string_view text) : text_(text.data(), text.size()) {}
  explicit SecretString(const char* text) : SecretString(std::string_view(text)) {}
  explicit SecretString(WipedString&& text) noexcept : text_(std::move(text)) {}
  SecretString(const SecretString& other) : text_(other.text_) {}
  SecretString(SecretString&& other) noexcept : text_(std::move(other.text_)) { wipe(other.text_); }
  SecretString& operator=(const SecretString& other) {
    if (this != &other) assign(other.view());
    return *this;
  }
  SecretString& operator=(SecretString&& other) noexcept {
    if (this != &other) {
      wipe(text_);
      text_ = std::move(other.text_);
      wipe(other.text_);
    }
    return *this;
  }
  ~SecretString() { wipe(text_); }

  std::string_view view() const { return {text_.data(), text_.size()}; }
  const char* data() const { return text_.data(); }
  std::size_t size() const { return text_.size(); }
  bool empty() const { return text_.empty(); }

  void assign(std::string_view text) {
    wipe(text_);
    text_.append(text.data(), text.size());  // not assign: GCC 12 -O3 warns falsely (-Wrestrict)
  }
  void append(std::string_view text) { text_.append(text.data(), text.size()); }
  void push_back(char c) { text_.push_back(c); }
  void reserve(std::size_t size) { text_.reserve(size); }
  void clear() noexcept { wipe(text_); }

  friend bool operator==(const SecretString& a, std::string_view b) { return a.view() == b; }

 private:
  WipedString text_;
};

}  // namespace base
