// The conversion buffer of the wrappers that pass one string to one wide
// function. Windows only.
#pragma once

#include <memory>

namespace vistrel {

// Holds the strict UTF-16 conversion of one UTF-8 string: in a local array
// when it needs fewer than HeapThreshold units (terminator included), else in
// a heap buffer of exactly the needed size, released with the object.
class WidePathBuffer {
 public:
  static constexpr int LocalUnits = 1024;
  static constexpr int HeapThreshold = 1000;

  WidePathBuffer() = default;
  WidePathBuffer(const WidePathBuffer&) = delete;
  WidePathBuffer& operator=(const WidePathBuffer&) = delete;

  // Converts text strictly from UTF-8; false when it is not valid UTF-8 or
  // memory runs out, and get() is then not to be used.
  bool convert(const char* text);

  const wchar_t* get() const { return heap_ ? heap_.get() : local_; }
  bool isOnHeap() const { return heap_ != nullptr; }

 private:
  wchar_t local_[LocalUnits] = {};
  std::unique_ptr<wchar_t[]> heap_;
};

}  // namespace vistrel
