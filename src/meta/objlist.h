#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

class TObj;
class TFld;
class TObjLink;

// Progress of the catalogue load: position and maximum.
using TNotifyPosition = std::function<void(int APos, int AMax)>;

// All objects of the catalogue, in load order; owns them. Filled by TDB::Load.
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
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }
  TObj* Add(std::unique_ptr<TObj> AObj);
  // Removes and releases the object.
  void Remove(const TObj* AObj);

  TObj* GetObjById(int AObjId) const;
  TObj* GetObjByTable(const QString& AObjTable) const;
  TFld* GetFldById(int AFldId) const;
  TObjLink* GetObjLinkById(int AObjLinkId) const;

  TNotifyPosition NotifyPosition;

 private:
  void Notify(int APos, int AMax) const {
    if (NotifyPosition) NotifyPosition(APos, AMax);
  }
  std::vector<std::unique_ptr<TObj>> FItems;
};
