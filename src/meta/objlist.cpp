#include "meta/objlist.h"

#include "meta/obj.h"

TObjList::TObjList() = default;
TObjList::~TObjList() = default;

void TObjList::Load() {
  Clear();
}

void TObjList::Clear() {
  FItems.clear();
}
