#pragma once

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

// An ordered list of catalogue objects that either owns them or only refers to objects owned
// elsewhere (chosen at creation).
template <class T>
class TPtrList {
 public:
  explicit TPtrList(bool AOwns) : FOwns(AOwns) {}
  TPtrList(const TPtrList&) = delete;
  TPtrList& operator=(const TPtrList&) = delete;

  bool Owns() const { return FOwns; }
  int Count() const { return static_cast<int>(FItems.size()); }
  bool Empty() const { return FItems.empty(); }
  T* operator[](int AIndex) const { return FItems.at(AIndex); }
  T* First() const { return FItems.empty() ? nullptr : FItems.front(); }
  T* Last() const { return FItems.empty() ? nullptr : FItems.back(); }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }
  int IndexOf(const T* AItem) const {
    auto it = std::find(FItems.begin(), FItems.end(), AItem);
    return it == FItems.end() ? -1 : static_cast<int>(it - FItems.begin());
  }

  // For lists that refer.
  void Add(T* AItem) { FItems.push_back(AItem); }
  // For lists that own.
  T* Add(std::unique_ptr<T> AItem) {
    if (!FOwns) throw std::logic_error("TPtrList: a referring list cannot take ownership");
    T* raw = AItem.get();
    FItems.push_back(raw);
    FOwned.push_back(std::move(AItem));
    return raw;
  }
  // Removes the item (releasing it when owned) and returns its former index, or -1.
  int Remove(const T* AItem) {
    const int index = IndexOf(AItem);
    if (index < 0) return -1;
    FItems.erase(FItems.begin() + index);
    auto owned = std::find_if(FOwned.begin(), FOwned.end(),
                              [&](const std::unique_ptr<T>& p) { return p.get() == AItem; });
    if (owned != FOwned.end()) FOwned.erase(owned);
    return index;
  }
  // Empties the list and hands over the items it owned.
  std::vector<std::unique_ptr<T>> TakeOwned() {
    FItems.clear();
    std::vector<std::unique_ptr<T>> owned;
    owned.swap(FOwned);
    return owned;
  }
  void Clear() {
    FItems.clear();
    FOwned.clear();
  }
  // Same items, by reference (never owning).
  void AssignRefs(const TPtrList& ASource) {
    Clear();
    FItems = ASource.FItems;
  }

 private:
  bool FOwns;
  std::vector<T*> FItems;
  std::vector<std::unique_ptr<T>> FOwned;
};
