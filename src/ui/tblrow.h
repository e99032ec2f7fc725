#pragma once

#include <QList>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "db/variant.h"

// The values of one record of a grid in select order, with its check mark. A grid may hold a
// million of these, so a row is one block: a small header, one fixed-size cell per value and
// the characters of its strings after the cells. No cell owns a heap object of its own.
class TRow {
 public:
  TRow() = default;
  explicit TRow(const QList<Variant>& AValues);
  TRow(TRow&&) noexcept = default;
  TRow& operator=(TRow&&) noexcept = default;

  int Count() const;
  Variant Value(int AIndex) const;
  // Rebuilds the block with one value replaced; the check mark stays.
  void SetValue(int AIndex, const Variant& AValue);
  bool Checked() const;
  void SetChecked(bool AValue);
  // Bytes of the block (for measuring).
  std::size_t BlockSize() const;

 private:
  struct Header;
  struct Cell;
  void Build(const QList<Variant>& AValues, bool AChecked);
  const Header& Head() const;
  const Cell* Cells() const;

  std::unique_ptr<std::byte[]> FBlock;
};
