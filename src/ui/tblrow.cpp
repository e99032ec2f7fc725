/*
 * Packs one record's values into a single heap block: a Header with the block's byte size, the
 * value count and the check mark, then one 16-byte Cell per value, then the UTF-16 text of all
 * string values back to back. Build sizes the block in one pass, then writes the header and cells
 * with memcpy. Value decodes a cell back into a Variant, finding strings in the text area by
 * offset and length. SetValue decodes every value, replaces one and rebuilds the whole block. A
 * row without a block reports zero values, no check mark and zero size.
 */
#include "ui/tblrow.h"

#include <cstring>
#include <stdexcept>

struct TRow::Header {
  std::uint32_t Size;  // bytes of the whole block
  std::uint16_t Count;
  // The check mark, flipped in place by SetChecked without a rebuild.
  bool Checked;
};

struct TRow::Cell {
  std::uint8_t Type;    // Variant::Type
  std::uint32_t Chars;  // string length in UTF-16 units
  union {
    qint64 Int;  // integers, booleans, Julian days, string offsets (in UTF-16 units),
                 // ten-thousandths of fixed-point numbers
    double Double;
  };
};

TRow::TRow(const QList<Variant>& AValues) {
  Build(AValues, false);
}

void TRow::Build(const QList<Variant>& AValues, bool AChecked) {
  // Every offset here and in Value assumes exactly 16 bytes per cell; compilation stops otherwise.
  static_assert(sizeof(Cell) == 16);
  // First pass: the total UTF-16 units of all strings, so the block is allocated once.
  std::size_t chars = 0;
  for (const Variant& v : AValues)
    if (v.type() == Variant::Type::String) chars += static_cast<std::size_t>(v.toString().size());
  const std::size_t cellsAt = sizeof(Header);
  const std::size_t textAt = cellsAt + sizeof(Cell) * static_cast<std::size_t>(AValues.size());
  // Example: Int 5 and String "ab" give sizeof(Header) + 2 * 16 + 2 * 2 bytes.
  const std::size_t size = textAt + chars * sizeof(char16_t);
  // The bytes start uninitialized; the header, every cell and all text are written below.
  auto block = std::make_unique_for_overwrite<std::byte[]>(size);
  Header head{static_cast<std::uint32_t>(size), static_cast<std::uint16_t>(AValues.size()),
              AChecked};
  // The bytes hold no constructed Header, so the header is copied in rather than assigned.
  std::memcpy(block.get(), &head, sizeof(head));
  auto* cells = reinterpret_cast<Cell*>(block.get() + cellsAt);
  auto* text = reinterpret_cast<char16_t*>(block.get() + textAt);
  // Running offset into the text area, in UTF-16 units: strings "ab" then "xyz" get offsets 0 and
  // 2.
  std::size_t at = 0;
  for (qsizetype i = 0; i < AValues.size(); ++i) {
    const Variant& v = AValues[i];
    // Zeroed, so Empty and Null cells carry a zero length and payload.
    Cell cell{};
    cell.Type = static_cast<std::uint8_t>(v.type());
    switch (v.type()) {
      case Variant::Type::Int:
        cell.Int = v.toInt();
        break;
      case Variant::Type::Bool:
        cell.Int = v.toBool() ? 1 : 0;
        break;
      case Variant::Type::Double:
        cell.Double = v.toDouble();
        break;
      case Variant::Type::Date:
        cell.Int = v.toDate().toJulianDay();
        break;
      case Variant::Type::Fixed:
        cell.Int = v.toFixed().Units();
        break;
      case Variant::Type::String: {
        const QString s = v.toString();
        cell.Int = static_cast<qint64>(at);
        cell.Chars = static_cast<std::uint32_t>(s.size());
        std::memcpy(text + at, s.utf16(), sizeof(char16_t) * static_cast<std::size_t>(s.size()));
        at += static_cast<std::size_t>(s.size());
        break;
      }
      case Variant::Type::Empty:
      case Variant::Type::Null:
        break;
    }
    std::memcpy(&cells[i], &cell, sizeof(cell));
  }
  // The old block is freed only now, after the new one is complete.
  FBlock = std::move(block);
}

const TRow::Header& TRow::Head() const {
  return *reinterpret_cast<const Header*>(FBlock.get());
}

const TRow::Cell* TRow::Cells() const {
  return reinterpret_cast<const Cell*>(FBlock.get() + sizeof(Header));
}

int TRow::Count() const {
  return FBlock ? Head().Count : 0;
}

Variant TRow::Value(int AIndex) const {
  // With no block Count is 0, so every index throws.
  if (AIndex < 0 || AIndex >= Count())
    throw std::out_of_range("TRow: value " + std::to_string(AIndex) + " out of range");
  const Cell& cell = Cells()[AIndex];
  switch (static_cast<Variant::Type>(cell.Type)) {
    case Variant::Type::Int:
      return Variant(cell.Int);
    case Variant::Type::Bool:
      return Variant(cell.Int != 0);
    case Variant::Type::Double:
      return Variant(cell.Double);
    case Variant::Type::Date:
      return Variant(QDate::fromJulianDay(cell.Int));
    case Variant::Type::Fixed:
      return Variant(Fixed4::FromUnits(cell.Int));
    case Variant::Type::String: {
      // Same start of the text area as textAt in Build.
      const auto* text = reinterpret_cast<const char16_t*>(
          FBlock.get() + sizeof(Header) + sizeof(Cell) * static_cast<std::size_t>(Count()));
      return Variant(QString(reinterpret_cast<const QChar*>(text + cell.Int), cell.Chars));
    }
    case Variant::Type::Empty:
      return Variant();
    // Null, and any type byte matching no case, end up as Variant::Null.
    case Variant::Type::Null:
      break;
  }
  return Variant::Null();
}

void TRow::SetValue(int AIndex, const Variant& AValue) {
  // Called only for its range check; the result is discarded.
  Value(AIndex);  // raises when out of range
  QList<Variant> values;
  values.reserve(Count());
  // Each string is copied out and back into a fresh block, so the cost grows with the whole row.
  for (int i = 0; i < Count(); ++i) values << (i == AIndex ? AValue : Value(i));
  // Checked reads the old header before Build replaces the block.
  Build(values, Checked());
}

bool TRow::Checked() const {
  return FBlock && Head().Checked;
}

void TRow::SetChecked(bool AValue) {
  if (!FBlock) return;
  reinterpret_cast<Header*>(FBlock.get())->Checked = AValue;
}

std::size_t TRow::BlockSize() const {
  return FBlock ? Head().Size : 0;
}
