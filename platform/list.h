#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

/// An ordered list that owns its objects; positions are stable indices.
template <class T>
class TObjectList {
 public:
  /// Appends an object and returns its index.
  int Add(std::unique_ptr<T> item) {
    Items.push_back(std::move(item));
    return static_cast<int>(Items.size()) - 1;
  }
  int Count() const { return static_cast<int>(Items.size()); }
  bool Empty() const { return Items.empty(); }
  T& operator[](int index) { return *Items[static_cast<std::size_t>(index)]; }
  const T& operator[](int index) const { return *Items[static_cast<std::size_t>(index)]; }

  /// Releases the objects from the first to the last.
  void FreeForward() {
    for (auto& item : Items) item.reset();
    Items.clear();
  }
  /// Releases the objects from the last to the first.
  void FreeBackward() {
    while (!Items.empty()) Items.pop_back();
  }

  auto begin() { return Items.begin(); }
  auto end() { return Items.end(); }
  auto begin() const { return Items.begin(); }
  auto end() const { return Items.end(); }

 private:
  std::vector<std::unique_ptr<T>> Items;
};

}  // namespace platform
