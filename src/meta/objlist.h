#pragma once

#include <functional>
#include <memory>
#include <vector>

class TObj;

// Progress of the catalogue load: position and maximum.
using TNotifyPosition = std::function<void(int APos, int AMax)>;

// All objects of the catalogue; owns them. Filled by TDB::Load.
class TObjList {
 public:
  TObjList();
  ~TObjList();
  TObjList(const TObjList&) = delete;
  TObjList& operator=(const TObjList&) = delete;

  void Load();
  void Clear();
  int Count() const { return static_cast<int>(FItems.size()); }
  TObj* Items(int AIndex) const { return FItems.at(AIndex).get(); }

  TNotifyPosition NotifyPosition;

 private:
  std::vector<std::unique_ptr<TObj>> FItems;
};
