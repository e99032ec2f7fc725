#pragma once

// Nested sets: every stored tree (card controls, layout columns, filter conditions, formulas,
// user hierarchies) keeps a left and a right bound per node; a node's descendants lie strictly
// between its bounds and siblings follow in Lft order. These helpers read, number, search and
// free such trees without recursion, so neither size nor depth costs more than linear time or
// any stack.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "db/errors.h"
#include "meta/ptrlist.h"

// The deepest filter or formula tree the program takes, in levels (the root is level 1). Deeper
// trees come only from damaged or hostile catalogue rows: their statements are refused by the
// engine anyway, and walking them would cost the stack.
constexpr int MaxTreeDepth = 100;

// Which rows a loader accepts besides a first child (Lft one past its parent's Lft) and a next
// sibling (Lft one past the previous sibling's Rgt).
enum class TNestedRule {
  Adjacent,
  // Formulas and filters also take a last child that ends one before its parent's Rgt.
  AdjacentOrLast,
};

// Builds a tree from rows read in Lft order, one row at a time: the first row becomes the root,
// every further one the last child of its parent. The path from the root to the last row is
// kept, so a whole load is linear. A row is refused when Lft < Rgt fails, when it lies outside
// the root or its parent, overlaps or repeats a bound already read, or has no place by the rule.
template <class T>
class TNestedSetReader {
 public:
  TNestedSetReader(std::unique_ptr<T>& ARoot, TPtrList<T> T::*AChildren,
                   TNestedRule ARule = TNestedRule::Adjacent)
      : FRoot(ARoot), FChildren(AChildren), FRule(ARule) {}

  // The level of the row taken last (the root is level 1).
  int Depth() const { return static_cast<int>(FPath.size()); }

  // Takes ANode into the tree; false when its bounds do not fit (ANode stays the caller's).
  bool Add(std::unique_ptr<T>& ANode) {
    // 64 bits: a bound at the integer limit plus one must not wrap.
    const std::int64_t lft = ANode->Lft(), rgt = ANode->Rgt();
    if (lft >= rgt) return false;
    if (!FRoot) {
      FRoot = std::move(ANode);
      FPath.push_back({FRoot.get(), lft, rgt, 0, false});
      return true;
    }
    while (!FPath.empty() && FPath.back().Rgt < lft) FPath.pop_back();
    if (FPath.empty()) return false;
    TOpen& parent = FPath.back();
    if (lft <= parent.Lft || rgt >= parent.Rgt) return false;
    const bool placed = parent.HasChild ? lft == parent.LastChildRgt + 1 : lft == parent.Lft + 1;
    if (!placed && !(FRule == TNestedRule::AdjacentOrLast && rgt + 1 == parent.Rgt)) return false;
    parent.HasChild = true;
    parent.LastChildRgt = rgt;
    T* node = ANode.get();
    if constexpr (requires { node->Parent = parent.Node; }) node->Parent = parent.Node;
    (parent.Node->*FChildren).Add(std::move(ANode));
    FPath.push_back({node, lft, rgt, 0, false});
    return true;
  }

 private:
  struct TOpen {
    T* Node;
    std::int64_t Lft, Rgt;
    std::int64_t LastChildRgt;
    bool HasChild;
  };
  std::unique_ptr<T>& FRoot;
  TPtrList<T> T::*FChildren;
  TNestedRule FRule;
  std::vector<TOpen> FPath;
};

// One node with the bounds the numbering gives it.
template <class T>
struct TNestedNumber {
  T* Node;
  int Lft;
  int Rgt;
};

// The nodes of the tree under ARoot in pre-order with their nested-set numbers: one counter
// from 0, Lft on entry, Rgt after the children; the root gets 1 and 2 × the node count. ASkip
// and its subtree are left out as if already removed. Nothing is written to the nodes.
template <class T>
std::vector<TNestedNumber<T>> NumberNestedSet(T& ARoot, TPtrList<T> T::*AChildren,
                                              const T* ASkip = nullptr) {
  std::vector<TNestedNumber<T>> numbers;
  struct TStep {
    std::size_t Index;  // into numbers
    int Child;
  };
  std::vector<TStep> path;
  std::int64_t counter = 0;
  auto next = [&counter] {
    if (counter >= INT_MAX)
      RaiseExceptionPos(QStringLiteral("NumberNestedSet: Слишком много узлов дерева."));
    return static_cast<int>(++counter);
  };
  auto enter = [&](T* ANode) {
    numbers.push_back({ANode, next(), 0});
    path.push_back({numbers.size() - 1, 0});
  };
  if (&ARoot == ASkip) return numbers;
  enter(&ARoot);
  while (!path.empty()) {
    TStep& step = path.back();
    const TPtrList<T>& children = numbers[step.Index].Node->*AChildren;
    if (step.Child < children.Count()) {
      T* child = children[step.Child++];
      if (child != ASkip) enter(child);
      continue;
    }
    numbers[step.Index].Rgt = next();
    path.pop_back();
  }
  return numbers;
}

// The node whose child list holds ANode, searched from ARoot; null when ANode is ARoot or not
// in the tree.
template <class T>
T* FindNestedParent(T& ARoot, TPtrList<T> T::*AChildren, const T* ANode) {
  std::vector<T*> pending{&ARoot};
  while (!pending.empty()) {
    T* node = pending.back();
    pending.pop_back();
    const TPtrList<T>& children = node->*AChildren;
    if (children.IndexOf(ANode) >= 0) return node;
    for (T* child : children) pending.push_back(child);
  }
  return nullptr;
}

// The number of levels of the tree under ARoot (1 for a lone root), counted without recursion.
template <class T>
int NestedDepth(const T& ARoot, TPtrList<T> T::*AChildren) {
  int deepest = 0;
  std::vector<std::pair<const T*, int>> pending{{&ARoot, 1}};
  while (!pending.empty()) {
    const auto [node, level] = pending.back();
    pending.pop_back();
    deepest = std::max(deepest, level);
    for (const T* child : node->*AChildren) pending.push_back({child, level + 1});
  }
  return deepest;
}

// Frees the subtrees below a node one node at a time; called from a node's destructor, so that
// releasing a very deep tree does not recurse.
template <class T>
void FreeNestedChildren(TPtrList<T>& AChildren, TPtrList<T> T::*AMember) {
  std::vector<std::unique_ptr<T>> pending = AChildren.TakeOwned();
  while (!pending.empty()) {
    std::unique_ptr<T> node = std::move(pending.back());
    pending.pop_back();
    for (auto& child : (node.get()->*AMember).TakeOwned()) pending.push_back(std::move(child));
  }
}

// Writes the numbered bounds into the nodes.
template <class T>
void SetNestedBounds(const std::vector<TNestedNumber<T>>& ANumbers) {
  for (const auto& number : ANumbers) {
    number.Node->SetLft(number.Lft);
    number.Node->SetRgt(number.Rgt);
  }
}
