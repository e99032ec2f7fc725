// Live formulas of a record editor: operand registration, the dependency cascade and the
// evaluator with variant arithmetic.
#include <QDate>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "db/tdb.h"
#include "db/utils.h"
#include "meta/formula.h"
#include "meta/obj.h"
#include "records/atr.h"
#include "records/currrate.h"

namespace {

void WalkFormula(TFormulaTree& ANode, const std::function<void(TFormulaTree&)>& AVisit) {
  AVisit(ANode);
  for (TFormulaTree* child : ANode.FormulaTreeList) WalkFormula(*child, AVisit);
}

// The field whose attribute serves an operand: the first reference of its path, or the field.
TFld* SourceFld(const TFormulaTree& ANode) {
  return ANode.Path.Empty() ? ANode.FldValue() : ANode.Path[0];
}

// An operand of arithmetic: numbers stay as they are, constants stored as text are read as
// numbers (an integer text as an integer, a decimal with up to four fraction digits as an exact
// fixed-point number), booleans count -1 and 0 as variants do.
Variant Operand(const Variant& AValue) {
  switch (AValue.type()) {
    case Variant::Type::String: {
      QString s = AValue.toString().trimmed();
      bool ok = false;
      const qint64 i = s.toLongLong(&ok);
      if (ok) return Variant(i);
      s.replace(QLatin1Char(','), QLatin1Char('.'));
      const qsizetype point = s.indexOf(QLatin1Char('.'));
      Fixed4 fixed;
      if (point >= 0 && s.size() - point - 1 <= 4 && Fixed4::Parse(s, QStringView(), 4, fixed))
        return Variant(fixed);
      const double d = s.toDouble(&ok);
      if (ok) return Variant(d);
      return Variant(AValue.toDouble());  // raises the conversion error
    }
    case Variant::Type::Bool:
      return Variant(AValue.toInt());
    default:
      return AValue;
  }
}

// One step of variant arithmetic over two assigned operands. Integers stay integers under
// addition, subtraction and multiplication (while they fit); dividing two integers is
// floating. With a fixed-point operand and no float the arithmetic is exact fixed-point, a
// product or quotient rounded once to four places (a formula's last one to its field's scale);
// beyond its range it raises.
Variant Arith(TFormulaFunc AFunc, const Variant& A, const Variant& B, const TAtrItem& ATarget,
              int ADigits) {
  const bool dateA = A.type() == Variant::Type::Date, dateB = B.type() == Variant::Type::Date;
  // Dates count in days, as date values do in variant arithmetic.
  if (AFunc == ffAdd && dateA && !dateB) return A.toDate().addDays(B.toInt());
  if (AFunc == ffAdd && dateB && !dateA) return B.toDate().addDays(A.toInt());
  if (AFunc == ffDed && dateA && !dateB) return A.toDate().addDays(-B.toInt());
  if (AFunc == ffDed && dateA && dateB) return Variant(qint64(B.toDate().daysTo(A.toDate())));
  if (AFunc != ffDiv && A.type() == Variant::Type::Int && B.type() == Variant::Type::Int) {
    const qint64 x = A.toInt(), y = B.toInt();
    qint64 r = 0;
    const bool overflow = AFunc == ffAdd   ? __builtin_add_overflow(x, y, &r)
                          : AFunc == ffDed ? __builtin_sub_overflow(x, y, &r)
                                           : __builtin_mul_overflow(x, y, &r);
    if (!overflow) return Variant(r);
  }
  auto apply = [&](auto x, auto y, auto AMul, auto ADiv, bool AByZero) -> Variant {
    switch (AFunc) {
      case ffAdd:
        return Variant(x + y);
      case ffDed:
        return Variant(x - y);
      case ffMul:
        return Variant(AMul(x, y));
      default:
        if (AByZero)
          RaiseExceptionPosFmt(QStringLiteral("Деление на ноль в формуле поля \"%s\"."),
                               {ATarget.Fld->Capt()});
        return Variant(ADiv(x, y));
    }
  };
  if ((A.type() == Variant::Type::Fixed || B.type() == Variant::Type::Fixed) &&
      A.type() != Variant::Type::Double && B.type() != Variant::Type::Double) {
    const Fixed4 x = A.toFixed(), y = B.toFixed();
    return apply(
        x, y, [&](Fixed4 a, Fixed4 b) { return Fixed4::Mul(a, b, ADigits); },
        [&](Fixed4 a, Fixed4 b) { return Fixed4::Div(a, b, ADigits); }, y.Units() == 0);
  }
  const double x = A.toDouble(), y = B.toDouble();
  return apply(x, y, std::multiplies<>(), std::divides<>(), y == 0.0);
}

}  // namespace

bool TAtr::FormulaAttribute(const TAtrItem& AAtrItem) const {
  // Only a field's own formula is live; a formula held as the value of a record (the field
  // card's formula attribute) belongs to another object and is never evaluated here.
  return AAtrItem.Formula->FormulaTreeRoot && AAtrItem.Fld->Formula().FormulaTreeRoot;
}

void TAtr::InitFormulas(TObjLink* AObjLink) {
  auto source = [&](const TAtrItem& AOwner, const TFormulaTree& ANode) {
    TAtrItem* item = GetByFld(SourceFld(ANode));
    if (!item)
      RaiseExceptionPosFmt(
          QStringLiteral("TAtr.InitFormulas: Операнд \"%s\" формулы поля \"%s\" не является полем "
                         "объекта \"%s\"."),
          {SourceFld(ANode)->Capt(), AOwner.Fld->Capt(), FObj->Capt()});
    return item;
  };

  // Operands and formula fields take part in the record's select.
  for (const auto& item : FItems) {
    const TFormula& formula = item->Fld->Formula();
    if (!formula.FormulaTreeRoot) continue;
    item->ForFormula = true;
    WalkFormula(*formula.FormulaTreeRoot, [&](const TFormulaTree& ANode) {
      if (ANode.FldValue()) source(*item, ANode)->ForFormula = true;
    });
  }

  // The parent's reference: taken through the parent's main detail link to the same object.
  for (const auto& item : FItems) {
    if (!FormulaAttribute(*item) || item->Formula->FormulaTreeRoot->Func() != ffParId) continue;
    TObjLink* found = nullptr;
    if (AObjLink)
      for (TObjLink* link : AObjLink->ParentObj()->ParentList)
        if (link->ParentObj() == item->Fld->FKObj() && link->Det() && link->MainDep()) {
          found = link;
          break;
        }
    if (!found) {
      item->Formula->Clear();
      continue;
    }
    auto root = std::make_unique<TFormulaTree>();
    root->SetFunc(ffNone);
    root->SetFldValue(found->ChildFld());
    root->Set(QStringLiteral("FRMLTREE_HASPATH"), true);
    root->Path.Add(AObjLink->ChildFld());
    item->Formula->FormulaTreeRoot = std::move(root);
  }

  // Dependants, and the lookups of operands read through references.
  for (const auto& item : FItems) {
    if (!FormulaAttribute(*item)) continue;
    TAtrItem* owner = item.get();
    WalkFormula(*item->Formula->FormulaTreeRoot, [&](TFormulaTree& ANode) {
      if (!ANode.FldValue()) return;
      TAtrItem* src = source(*owner, ANode);
      if (!ANode.Path.Empty()) src->AddFormulaTree(&ANode);
      auto& list = src->FormulaAtrItemList;
      if (std::find(list.begin(), list.end(), owner) == list.end()) list.push_back(owner);
    });
  }
  CheckFormulaCycles();
}

void TAtr::CheckFormulaCycles() const {
  // Depth-first over "is read by" edges; a grey attribute met again closes a cycle, which
  // would recalculate without end.
  enum Mark { White, Grey, Black };
  std::vector<Mark> marks(FItems.size(), White);
  std::vector<const TAtrItem*> stack;
  auto indexOf = [&](const TAtrItem* AItem) {
    for (std::size_t i = 0; i < FItems.size(); ++i)
      if (FItems[i].get() == AItem) return i;
    return FItems.size();
  };
  std::function<void(std::size_t)> visit = [&](std::size_t AIndex) {
    marks[AIndex] = Grey;
    stack.push_back(FItems[AIndex].get());
    for (const TAtrItem* reader : FItems[AIndex]->FormulaAtrItemList) {
      const std::size_t r = indexOf(reader);
      if (marks[r] == Black) continue;
      if (marks[r] == Grey) {
        // The cycle in reading order: each field's formula reads the next one.
        auto quoted = [](const TAtrItem* AItem) {
          return QLatin1Char('"') + AItem->Fld->Capt() + QLatin1Char('"');
        };
        QStringList capts{quoted(reader)};
        const auto from = std::find(stack.begin(), stack.end(), reader);
        for (auto it = stack.end(); it != from;) capts << quoted(*--it);
        RaiseExceptionPosFmt(
            QStringLiteral("TAtr.InitFormulas: Формулы полей объекта \"%s\" зависят друг от "
                           "друга по кругу: %s."),
            {FObj->Capt(), capts.join(QStringLiteral(" > "))});
      }
      visit(r);
    }
    stack.pop_back();
    marks[AIndex] = Black;
  };
  for (std::size_t i = 0; i < FItems.size(); ++i)
    if (marks[i] == White && !FItems[i]->FormulaAtrItemList.empty()) visit(i);
}

void TAtr::RecalcDependants(TAtrItem* AAtrItem) {
  const std::vector<TAtrItem*>& dependants = AAtrItem->FormulaAtrItemList;
  for (TAtrItem* item : dependants) item->NeedCalc = true;
  for (std::size_t i = 0; i < dependants.size(); ++i) CalcAtrItem(dependants[i]);
}

void TAtr::CalcAtrItem(TAtrItem* AAtrItem) {
  AAtrItem->NeedCalc = false;
  if (!AAtrItem->Formula->FormulaTreeRoot) return;
  // Evaluated in full before the write: a failure leaves the attribute as it was.
  // A fixed-point field rounds the formula's last product or quotient once, to its own scale.
  const int digits = FldTypeDecimals(AAtrItem->Fld->FldType());
  const Variant value =
      Eval(*AAtrItem, *AAtrItem->Formula->FormulaTreeRoot, digits >= 0 ? digits : 4);
  AAtrItem->SetValue(value);
}

Variant TAtr::Eval(TAtrItem& ATarget, const TFormulaTree& ANode, int ADigits) {
  const TFormulaFunc func = ANode.Func();
  auto argument = [&](int AIndex) -> const TFormulaTree& {
    if (AIndex >= ANode.FormulaTreeList.Count())
      RaiseExceptionPosFmt(
          QStringLiteral("TAtr.CalcAtrItem: У функции \"%s\" в формуле поля \"%s\" не хватает "
                         "аргументов."),
          {DB->FormulaFuncToCapt(func), ATarget.Fld->Capt()});
    return *ANode.FormulaTreeList[AIndex];
  };

  switch (func) {
    case ffNone: {
      if (!ANode.FldValue()) return ANode.Value();
      TAtrItem* source = GetByFld(SourceFld(ANode));
      if (!source)
        RaiseExceptionPosFmt(
            QStringLiteral("TAtr.CalcAtrItem: Операнд \"%s\" формулы поля \"%s\" не является "
                           "полем объекта \"%s\"."),
            {SourceFld(ANode)->Capt(), ATarget.Fld->Capt(), FObj->Capt()});
      if (source->NeedCalc) CalcAtrItem(source);
      return ANode.Path.Empty() ? source->Value() : source->GetFldValue(&ANode);
    }
    case ffAdd:
    case ffDed:
    case ffMul:
    case ffDiv: {
      Variant result = Eval(ATarget, argument(0));
      for (int i = 1; i < ANode.FormulaTreeList.Count(); ++i) {
        const Variant next = Eval(ATarget, argument(i));
        if (result.isNull() || next.isNull()) {
          result = Variant::Null();
          continue;
        }
        const bool last = i + 1 == ANode.FormulaTreeList.Count();
        result = Arith(func, Operand(result), Operand(next), ATarget, last ? ADigits : 4);
      }
      return result;
    }
    case ffRate: {
      const Variant date = Eval(ATarget, argument(1));
      const Variant curr = Eval(ATarget, argument(0));
      return FCurrRateTable->GetRate(curr, date);
    }
    case ffCurD:
      return Variant(QDate::currentDate());
    case ffCurU:
      return Variant(DB->CurrentUserId);
    default:
      RaiseExceptionPosFmt(QStringLiteral("TAtr.CalcAtrItem: Функция \"%s\" неизвестна системе."),
                           {DB->FormulaFuncToCapt(func)});
  }
}
