#pragma once

#include <memory>

#include "meta/ptrlist.h"

// Places ANode under AParent in a nested set whose rows arrive in Lft order: as a first
// child, as the last child, as the next sibling of a child, or deeper under a child.
// Returns false when the node fits nowhere (the node is then still owned by the caller).
template <class T>
bool PlaceNestedNode(T& AParent, std::unique_ptr<T>& ANode, TPtrList<T> T::*AChildren) {
  TPtrList<T>& children = AParent.*AChildren;
  if (AParent.Lft() + 1 == ANode->Lft() || AParent.Rgt() == ANode->Rgt() + 1) {
    children.Add(std::move(ANode));
    return true;
  }
  for (T* child : children) {
    if (child->Rgt() + 1 == ANode->Lft()) {
      children.Add(std::move(ANode));
      return true;
    }
    if (PlaceNestedNode(*child, ANode, AChildren)) return true;
  }
  return false;
}
