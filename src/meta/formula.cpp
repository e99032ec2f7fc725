/*
 * Holds and renders the formula trees of fields. A node is a field reference reached over a path
 * of fields, a constant, or a function over its children. Text turns a tree into readable infix or
 * call notation, and TFormula::Assign deep-copies one after bounding its depth. TObj::LoadFormuls
 * reads each field's FRMLTREE rows in Lft order with their path rows and hands them to SetFormula,
 * which builds the tree with TNestedSetReader under the AdjacentOrLast rule.
 */
#include "meta/formula.h"

#include "db/format.h"
#include "db/tdb.h"
#include "db/uihooks.h"
#include "db/utils.h"
#include "meta/nestedset.h"
#include "meta/obj.h"

TFormulaTree::TFormulaTree() {
  AddAllFld(*DB->ObjList->GetObjByTable(QStringLiteral("FRMLTREE")));
}

TFormulaTree::~TFormulaTree() {
  FreeNestedChildren(FormulaTreeList, &TFormulaTree::FormulaTreeList);
}

TFormulaFunc TFormulaTree::Func() const {
  return DB->CodeToFormulaFunc(FuncId());
}

void TFormulaTree::SetFunc(TFormulaFunc AFunc) {
  Set(QStringLiteral("FRMLFUNC_ID"), DB->FormulaFuncToCode(AFunc));
}

void TFormulaTree::SetFldValue(TFld* AFld) {
  FFldValue = AFld;
  // The pointer and the FLD_ID_VALUE pair are kept in step; a null field stores a null id.
  Set(QStringLiteral("FLD_ID_VALUE"), AFld ? Variant(AFld->Id()) : Variant::Null());
}

QString TFormulaTree::Text(bool AFull) const {
  // A field reference wins over a function or a constant, and ffNone marks a constant. A short
  // request, or a function without children, gives just the function's caption.
  if (FFldValue) return Path.TextPath() + FFldValue->Capt();
  const TFormulaFunc func = Func();
  if (func == ffNone) return DB->VarToStrByFldType(Value(), ftString);
  if (!AFull || FormulaTreeList.Empty()) return DB->FormulaFuncToCapt(func);
  auto join = [&](const QString& ASep, bool AParenthesizeSums) {
    QString text;
    bool first = true;
    for (const TFormulaTree* child : FormulaTreeList) {
      if (!first) text += ASep;
      first = false;
      QString part = child->Text(true);
      // Only sum and difference children are bracketed, and only inside products and quotients:
      // Mul over Add(a, b) and c gives (a + b) * c.
      if (AParenthesizeSums && !child->FldValue()) {
        const TFormulaFunc cf = child->Func();
        if (cf == ffAdd || cf == ffDed) part = QLatin1Char('(') + part + QLatin1Char(')');
      }
      text += part;
    }
    return text;
  };
  switch (func) {
    case ffAdd:
      return join(QStringLiteral(" + "), false);
    case ffDed:
      return join(QStringLiteral(" - "), false);
    case ffMul:
      return join(QStringLiteral(" * "), true);
    case ffDiv:
      return join(QStringLiteral(" / "), true);
    case ffRate:
      // A rate is written as a call: its caption followed by the arguments, separated by
      // semicolons.
      return DB->FormulaFuncToCapt(func) + QLatin1Char('(') + join(QStringLiteral(";"), false) +
             QLatin1Char(')');
    default:
      RaiseExceptionPosFmt(QStringLiteral("TFormulaTree.Text: Неизвестная функция \"%s\"."),
                           {DB->FormulaFuncToCapt(func)});
  }
}

namespace {

std::unique_ptr<TFormulaTree> copyTree(const TFormulaTree& ASource) {
  auto node = std::make_unique<TFormulaTree>();
  node->CopyDataFrom(ASource);
  // The field pointer is not part of the pairs, so it is set separately.
  if (ASource.FldValue()) node->SetFldValue(ASource.FldValue());
  node->Path.Assign(ASource.Path);
  for (const TFormulaTree* child : ASource.FormulaTreeList)
    node->FormulaTreeList.Add(copyTree(*child));
  return node;
}

}  // namespace

void TFormula::Assign(const TFormula& AFormula) {
  // Cleared first, so an empty source or one that is too deep leaves this formula empty.
  Clear();
  if (!AFormula.FormulaTreeRoot) return;
  // The copy, the text and the evaluation recurse, so the depth is bounded first.
  if (NestedDepth(*AFormula.FormulaTreeRoot, &TFormulaTree::FormulaTreeList) > MaxTreeDepth)
    RaiseExceptionPosFmt(QStringLiteral("TFormula.Assign: Дерево формулы глубже %d уровней."),
                         {MaxTreeDepth});
  FormulaTreeRoot = copyTree(*AFormula.FormulaTreeRoot);
}

QString TFormula::Text() const {
  return FormulaTreeRoot ? FormulaTreeRoot->Text(true) : QString();
}

void TObj::LoadFormuls(fb::Statement* AIBSQL, fb::Statement* AIBSQL2) {
  fb::Statement* nodes = nullptr;
  fb::Statement* paths = nullptr;
  for (TFld* fld : FldList) {
    if (!fld->HasFormula()) continue;
    // The statements are set up only once a field with a formula turns up, then reused for every
    // later field with new parameters. The caller's statements take precedence over the object's
    // own.
    if (!nodes) {
      nodes = AIBSQL ? AIBSQL : &IBSQLS();
      paths = AIBSQL2 ? AIBSQL2 : &IBSQLS2();
      nodes->SetSql(
          QStringLiteral("select * from FRMLTREE where FLD_ID = :FLD_ID order by FRMLTREE_LFT"));
      paths->SetSql(QStringLiteral(
          "select FLD_ID from FRMLTRPT where FRMLTREE_ID = :FRMLTREE_ID order by FRMLTRPT_ID"));
    }
    fb::CloseOnExit closeNodes(*nodes);
    fb::CloseOnExit closePaths(*paths);
    nodes->SetParam(QStringLiteral("FLD_ID"), fld->Id());
    std::vector<std::unique_ptr<TFormulaTree>> rows;
    for (nodes->ExecQuery(); !nodes->Eof(); nodes->Next()) {
      auto node = std::make_unique<TFormulaTree>();
      node->CopyDataFrom(*nodes);
      if (!node->FldValueId().isNull()) {
        node->SetFldValue(DB->ObjList->GetFldById(VarAsInt(node->FldValueId())));
        if (node->HasPath()) {
          paths->SetParam(QStringLiteral("FRMLTREE_ID"), node->Id());
          for (paths->ExecQuery(); !paths->Eof(); paths->Next())
            node->Path.Add(DB->ObjList->GetFldById(VarAsInt(paths->Field(0))));
          // Closed after each node so that the next node's path query starts afresh.
          paths->Close();
        }
      }
      rows.push_back(std::move(node));
    }
    SetFormula(*fld, rows);
  }
}

void TObj::SetFormula(TFld& AFld, std::vector<std::unique_ptr<TFormulaTree>>& ANodes) {
  TFormula& formula = AFld.Formula();
  formula.Clear();
  TNestedSetReader<TFormulaTree> reader(formula.FormulaTreeRoot, &TFormulaTree::FormulaTreeList,
                                        TNestedRule::AdjacentOrLast);
  for (auto& node : ANodes) {
    if (!reader.Add(node)) {
      RaiseExceptionPosFmt(
          QStringLiteral("TObj.LoadFormuls: Нарушение структуры дерева формулы для поля \"%s\"."),
          {AFld.Capt()});
    }
    // Only this field loses its formula: the catalogue still loads, so that it can be mended.
    if (reader.Depth() > MaxTreeDepth) {
      // reader.Depth is the level of the row just taken, so checking after each row catches the
      // deepest one. The rows not yet read are left in ANodes.
      formula.Clear();
      ShowUserMessage(Format(QStringLiteral("Формула поля \"%s\" объекта \"%s\" не загружена: ее "
                                            "дерево глубже %d уровней."),
                             {AFld.Capt(), Capt(), MaxTreeDepth}));
      return;
    }
  }
}
