/*
 * Builds select, insert, update and delete statements for one object and binds the parameters of
 * its filters. SetObj resets the builder and adds the main join T0. Unless access checks are off,
 * it also adds the access joins and the access condition. AddFld, AddJoin and AddFilter then add
 * to the column, join and filter lists, and joins and parameters are numbered as they are added.
 * The Get*SQL methods render from that state through TSQLText: each join becomes alias T<index>
 * and each parameter is named by its number. SetParams binds values in the same pre-order that
 * PrepareFilterTree used to number them.
 */
#include "sql/sqlbuilder.h"

#include <charconv>
#include <functional>

#include "db/fbclient.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "meta/nestedset.h"
#include "meta/obj.h"
#include "meta/uoa.h"

// Appends the pieces of a statement to one string; rendering makes no temporary strings.
class TSQLText {
 public:
  // Callers pass a size estimate, so appending rarely reallocates.
  explicit TSQLText(qsizetype AReserve) { FText.reserve(AReserve); }

  TSQLText& operator<<(const QString& AText) {
    FText += AText;
    return *this;
  }
  TSQLText& operator<<(QLatin1String AText) {
    FText += AText;
    return *this;
  }
  TSQLText& operator<<(int AValue) {
    char digits[16];
    // Sixteen chars hold any int, sign included (at most eleven). std::to_chars writes no
    // terminator, so the length comes from the returned end pointer.
    const auto end = std::to_chars(digits, digits + sizeof digits, AValue).ptr;
    FText += QLatin1String(digits, end - digits);
    return *this;
  }
  // A table alias: T<index>.
  TSQLText& Alias(int AIndex) { return *this << QLatin1String("T") << AIndex; }
  // "T<index>.<field>"
  TSQLText& Column(int AIndex, const TFld& AFld) {
    return Alias(AIndex) << QLatin1String(".") << AFld.Field();
  }
  // A caption goes between "/*" and "*/"; a "*/" inside it would end the comment early and
  // turn the rest of the caption into statement text.
  TSQLText& Comment(const TFld& AFld) {
    const QString capt = AFld.Capt();
    *this << QLatin1String(" /* ");
    if (capt.contains(QLatin1String("*/")))
      *this << QString(capt).replace(QLatin1String("*/"), QLatin1String("* /"));
    else
      *this << capt;
    return *this << QLatin1String(" */");
  }
  TSQLText& Separator(std::size_t AIndex, std::size_t ACount) {
    // Writes a comma after every item but the last. With three items, index 2 gives 3 < 3, so no
    // comma.
    return AIndex + 1 < ACount ? *this << QLatin1String(",") : *this;
  }
  TSQLText& Indent(int ADepth) {
    for (int i = 0; i < ADepth; ++i) FText += QLatin1String("  ");
    return *this;
  }
  // Every line ends with CR LF, the last one included.
  TSQLText& Eol() { return *this << QLatin1String("\r\n"); }
  TSQLText& Line(QLatin1String AText) { return *this << AText << QLatin1String("\r\n"); }
  // Moves the text out, leaving the builder with nothing to render again.
  QString Take() { return std::move(FText); }

 private:
  QString FText;
};

namespace {

// Types a comparison with a bound value can be made on.
bool Comparable(TFldType AType) {
  // The comparison leaf types (equal, greater, less) raise on any other field type.
  switch (AType) {
    case ftPK:
    case ftString:
    case ftFK:
    case ftInt:
    case ftBoolean:
    case ftNum182:
    case ftNum183:
    case ftNum184:
    case ftDate:
      return true;
    default:
      return false;
  }
}

// Between, In and Exist cannot be expressed with the single value a node stores.
bool Refused(TFilterTreeType AType) {
  return AType == fttBetween || AType == fttIn || AType == fttExist;
}

// The filter node types have no captions in their code table; their SIds name them.
QString TypeSId(TFilterTreeType AType) {
  for (const TFilterTreeTypeRec& rec : DB->FilterTreeTypeTable)
    if (rec.FilterTreeType == AType) return rec.SId;
  // Falls back to the numeric value when the code table has no row for the type.
  return QString::number(int(AType));
}

void CheckNotSecret(const char* AMethod, const TFld& AFld) {
  // A secret field may be neither selected nor tested in a condition.
  if (AFld.Secret())
    RaiseExceptionPosFmt(
        QStringLiteral("%s: Поле \"%s\" объекта \"%s\" хранит пароль и не читается."),
        {QString::fromLatin1(AMethod), AFld.Capt(), AFld.Obj()->Capt()});
}

[[noreturn]] void RaiseRefused(const char* AMethod, TFilterTreeType AType) {
  RaiseExceptionPosFmt(
      QStringLiteral("%s: Тип узла дерева условий \"%s\" не поддерживается: у узла одно значение."),
      {QString::fromLatin1(AMethod), TypeSId(AType)});
}

// Walks the whole tree recursively. Each path field is resolved through PathObj here, so anything
// PathObj rejects fails before AddFilter numbers a parameter or makes a join.
void CheckSupported(const TFilterTree& ANode) {
  const TFilterTreeType type = ANode.FilterTreeType();
  if (Refused(type)) RaiseRefused("TSQL.AddFilter", type);
  for (const TFld* fld : ANode.Path) fld->PathObj("TSQL.AddFilter");
  for (const TFilterTree* child : ANode.FilterTreeList) CheckSupported(*child);
}

TObj& CatalogueObj(const char* ATable) {
  return *DB->ObjList->GetObjByTable(QString::fromLatin1(ATable));
}

TFld* FldOf(const TObj& AObj, const char* AField) {
  return AObj.GetFldByField(QString::fromLatin1(AField));
}

}  // namespace

TSQL::TSQL() : FAccFilter(std::make_unique<TFilter>()) {
  // Reset sets every counter and column index to -1, its empty value.
  Reset();
}

TSQL::~TSQL() = default;

void TSQL::Reset() {
  SQLFldList.clear();
  Ordered = false;
  OrderList.clear();
  FJoinList.Clear();
  FFilterList.Clear();
  FJoinAccList.Clear();
  FAccFilter->Clear();
  // Both counters start at -1. The main join, added first by SetObj, must take index 0, the alias
  // the from and update clauses write as T0.
  FLastJoinIndex = -1;
  FLastParamIndex = -1;
  // -1 means the column is not selected, and AccValues returns null for it.
  PKSQLFldIndex = -1;
  OwnSQLFldIndex = -1;
  GrpAccSQLFldIndex = -1;
  UsrAccSQLFldIndex = -1;
  ParentOwnSQLFldIndex = -1;
  ParentGrpAccSQLFldIndex = -1;
  ParentUsrAccSQLFldIndex = -1;
}

void TSQL::CheckObj() const {
  if (!FObj) RaiseExceptionPos(QStringLiteral("TSQL: Объект не указан."));
}

void TSQL::SetObj(TObj* AObj) {
  // FObj stays null while the object is being rebuilt, so if ReadAcc or BuildAcc raises, CheckObj
  // refuses every later call.
  FObj = nullptr;
  Reset();
  if (!AObj) return;
  auto main = std::make_unique<TJoin>();
  main->Index = NextJoinIndex();
  main->Obj = AObj;
  FJoinList.Add(std::move(main));
  if (!SkipReadAcc) AObj->ReadAcc();
  // Meta objects, and any object when NoAcc is set, get no access joins and no access condition.
  if (!AObj->Meta() && !NoAcc) BuildAcc(AObj);
  FObj = AObj;
}

// Joins the UOA row for the current user and this object. Both ids are stored as values that are
// later written as literals, not parameters.
TJoinAcc* TSQL::AddUOAJoin(TObj* AObj) {
  TObj& uoa = CatalogueObj("UOA");
  auto a0 = std::make_unique<TJoinAcc>();
  a0->Index = NextJoinIndex();
  a0->Obj = &uoa;
  a0->FKFld1 = FldOf(uoa, "USR_ID");
  a0->FKFld2 = FldOf(uoa, "OBJ_ID");
  a0->Value1 = DB->CurrentUserId;
  a0->Value2 = AObj->Id();
  return FJoinAccList.Add(std::move(a0));
}

// In detail mode this joins UUA (the rights row for the row's owner), USR (the owner) and UGA (the
// rights of the owner's group). A row passes if either rights row exists, or if it has no owner
// and ownerless rows are allowed. Otherwise the UOA flags decide: NOOWNACC for rows without an
// owner, OWNACC for rows with one.
TSQL::TOwnerAcc TSQL::AddOwnerAcc(TObj* AObj, TJoin* ARowJoin, TJoinAcc* AUOAJoin) {
  TFld* accFld = AObj->GetAccFld();
  const TUOA& settings = *AObj->UOA();
  const bool detail = settings.Own() == aDetail;
  // Ownerless is true when NoOwn is anything but aNoAcc. The USR join is then left, so a row
  // without an owner survives the join.
  const bool ownerless = settings.NoOwn() != aNoAcc;
  TOwnerAcc result;

  TJoinAcc* A1 = nullptr;
  TJoinAcc* A3 = nullptr;
  if (detail) {
    TObj& uua = CatalogueObj("UUA");
    auto a1 = std::make_unique<TJoinAcc>();
    a1->Index = NextJoinIndex();
    a1->Obj = &uua;
    a1->FKFld1 = FldOf(uua, "UOA_ID");
    a1->FKFld2 = FldOf(uua, "USR_ID");
    a1->Join1 = AUOAJoin;
    a1->Join2 = ARowJoin;
    a1->Join2Fld = accFld;
    // Left, so a missing rights row keeps the data row, and the condition decides its fate.
    a1->Left = true;
    A1 = FJoinAccList.Add(std::move(a1));

    TObj& usr = CatalogueObj("USR");
    auto a2 = std::make_unique<TJoinAcc>();
    a2->Index = NextJoinIndex();
    a2->Obj = &usr;
    a2->FKFld1 = accFld;
    a2->Join1 = ARowJoin;
    a2->Join = ARowJoin;
    a2->JoinFld = accFld;
    a2->Left = ownerless;
    TJoinAcc* A2 = FJoinAccList.Add(std::move(a2));

    TObj& uga = CatalogueObj("UGA");
    auto a3 = std::make_unique<TJoinAcc>();
    a3->Index = NextJoinIndex();
    a3->Obj = &uga;
    a3->FKFld1 = FldOf(uga, "UOA_ID");
    a3->FKFld2 = FldOf(uga, "USRGRP_ID");
    a3->Join1 = AUOAJoin;
    a3->Join2 = A2;
    // The group rights are matched on the owner's group, read through the USR join.
    a3->Join2Fld = FldOf(usr, "USRGRP_ID");
    a3->Left = true;
    A3 = FJoinAccList.Add(std::move(a3));
  }

  TObj& uoa = *AUOAJoin->Obj;
  // The owner column is selected so that AccValues can return it with each row.
  result.Own = AddSelFld(accFld, ARowJoin);
  result.Condition = TFilterTree::CreateByType(fttOr);
  TFilterTree& root = *result.Condition;
  if (detail) {
    result.Grp = AddSelFld(FldOf(*A3->Obj, "ACC_ID"), A3);
    result.Usr = AddSelFld(FldOf(*A1->Obj, "ACC_ID"), A1);
    // A non-null UUA key means a rights row matched. The same test on UGA's key means a group row
    // matched.
    AccLeaf(root, A1, A1->Obj->PKFld, true);
    AccLeaf(root, A3, A3->Obj->PKFld, true);
    if (ownerless) AccLeaf(root, ARowJoin, accFld, false);
  } else {
    // Builds (NOOWNACC not null and owner null) or (OWNACC not null and owner not null).
    TFilterTree& noOwner = *root.AddTypeFilterTree(fttAnd);
    AccLeaf(noOwner, AUOAJoin, FldOf(uoa, "NOOWNACC_ID"), true);
    AccLeaf(noOwner, ARowJoin, accFld, false);
    TFilterTree& owner = *root.AddTypeFilterTree(fttAnd);
    AccLeaf(owner, AUOAJoin, FldOf(uoa, "OWNACC_ID"), true);
    AccLeaf(owner, ARowJoin, accFld, true);
  }
  return result;
}

// ANotNull becomes the node's negation. An fttEmpty node with No set renders as "is not null".
void TSQL::AccLeaf(TFilterTree& AParent, TJoin* AJoin, TFld* AFld, bool ANotNull) {
  // Every leaf tests for null, so the access condition takes no parameters.
  AParent.AddSomeFilterTree(AJoin->Index, AFld, ANotNull, fttEmpty, Variant::Null());
}

// Three cases. With its own access field, the object gets the owner condition. Without one and
// without an access parent, it gets only NOOWNACC not null. With a parent, it gets NOOWNACC not
// null and the parent's owner condition, reached through the path.
void TSQL::BuildAcc(TObj* AObj) {
  TJoinAcc* A0 = AddUOAJoin(AObj);
  if (AObj->GetAccFld()) {
    TOwnerAcc own = AddOwnerAcc(AObj, MainJoin(), A0);
    OwnSQLFldIndex = own.Own;
    GrpAccSQLFldIndex = own.Grp;
    UsrAccSQLFldIndex = own.Usr;
    FAccFilter->RootFilterTree = std::move(own.Condition);
    return;
  }
  TFld* noOwnAcc = FldOf(*A0->Obj, "NOOWNACC_ID");
  TFldList path;
  TObj* parent = AObj->GetAccParent(&path);
  if (!parent) {
    FAccFilter->RootFilterTree =
        TFilterTree::CreateByParam(A0->Index, noOwnAcc, true, fttEmpty, Variant::Null());
    return;
  }
  // A detail row is read with the record its rights follow (a line with its deal), under that
  // record's own access condition: a hidden deal hides its lines.
  if (!SkipReadAcc) parent->ReadAcc();
  TJoin* parentJoin = MainJoin();
  // Follows the path from T0 to the parent, reusing any join already made for the same field.
  for (TFld* fld : path) parentJoin = GetJoin(fld, parentJoin);
  TOwnerAcc acc = AddOwnerAcc(parent, parentJoin, AddUOAJoin(parent));
  ParentOwnSQLFldIndex = acc.Own;
  ParentGrpAccSQLFldIndex = acc.Grp;
  ParentUsrAccSQLFldIndex = acc.Usr;
  FAccFilter->RootFilterTree = TFilterTree::CreateByType(fttAnd);
  TFilterTree& root = *FAccFilter->RootFilterTree;
  AccLeaf(root, A0, noOwnAcc, true);
  root.FilterTreeList.Add(std::move(acc.Condition));
}

TAccValues TSQL::AccValues(const std::function<Variant(int)>& AColumn) const {
  // A negative index yields null without calling AColumn.
  auto value = [&](int AIndex) { return AIndex < 0 ? Variant::Null() : AColumn(AIndex); };
  TAccValues values;
  values.Own = value(OwnSQLFldIndex);
  values.Grp = value(GrpAccSQLFldIndex);
  values.Usr = value(UsrAccSQLFldIndex);
  values.ParentOwn = value(ParentOwnSQLFldIndex);
  values.ParentGrp = value(ParentGrpAccSQLFldIndex);
  values.ParentUsr = value(ParentUsrAccSQLFldIndex);
  return values;
}

TJoin* TSQL::GetJoin(TFld* AFld, TJoin* AParent) {
  // Starts at 1 to skip the main join. Two paths with a common prefix share the joins of that
  // prefix.
  for (int i = 1; i < FJoinList.Count(); ++i) {
    TJoin* join = FJoinList[i];
    if (join->JoinFld == AFld && join->Join == AParent) return join;
  }
  TObj* target = AFld->PathObj("TSQL.GetJoin");
  auto join = std::make_unique<TJoin>();
  join->Index = NextJoinIndex();
  join->Obj = target;
  join->Join = AParent;
  join->JoinFld = AFld;
  // Inner only while every reference from T0 down to here must hold a value.
  join->Left = !(AFld->NotNull() && !AParent->Left);
  return FJoinList.Add(std::move(join));
}

// With SkipFirstPath set, the first path field is not joined. AFld plays no part in the result.
TJoin* TSQL::AddJoin(TFld* /*AFld*/, const TFldList& APath, bool SkipFirstPath) {
  CheckObj();
  TJoin* join = MainJoin();
  for (int i = SkipFirstPath ? 1 : 0; i < APath.Count(); ++i) join = GetJoin(APath[i], join);
  return join;
}

int TSQL::AddSelFld(TFld* AFld, TJoin* AJoin) {
  // Adding the same field through the same join again returns its first index, so a column is
  // selected once.
  for (std::size_t i = 0; i < SQLFldList.size(); ++i)
    if (SQLFldList[i].Fld == AFld && SQLFldList[i].Join == AJoin) return int(i);
  SQLFldList.push_back({AFld, AJoin});
  return int(SQLFldList.size()) - 1;
}

int TSQL::AddFld(TFld* AFld) {
  CheckObj();
  return AddSelFld(AFld, MainJoin());
}

void TSQL::AddFilter(TFilter* AFilter) {
  CheckObj();
  if (AFilter->RootFilterTree) {
    // Rendering and binding walk the tree recursively, so its depth is bounded first.
    if (NestedDepth(*AFilter->RootFilterTree, &TFilterTree::FilterTreeList) > MaxTreeDepth)
      RaiseExceptionPosFmt(QStringLiteral("TSQL.AddFilter: Дерево фильтра глубже %d уровней."),
                           {MaxTreeDepth});
    // Refused before anything is numbered or joined.
    CheckSupported(*AFilter->RootFilterTree);
    // Numbering runs only after the depth and type checks have passed.
    PrepareFilterTree(*AFilter->RootFilterTree);
  }
  FFilterList.Add(AFilter);
}

void TSQL::PrepareFilterTree(TFilterTree& ANode) {
  // Each node with a field records the join at the end of its path. Its leaf renders against that
  // alias.
  if (ANode.Fld()) ANode.JoinIndex = AddJoin(ANode.Fld(), ANode.Path, false)->Index;
  // And/or nodes take a number too and never use it.
  if (ANode.FilterTreeType() != fttEmpty) ANode.ParamIndex = NextParamIndex();
  for (TFilterTree* child : ANode.FilterTreeList) PrepareFilterTree(*child);
}

void TSQL::AddSQLFilterTree(TSQLText& ASQL, const TFilterTree& ANode, int AIndent) const {
  const TFilterTreeType type = ANode.FilterTreeType();
  // The children of an and/or node are rendered each at one more indent, with the word on its own
  // line between siblings and parentheses around the whole group.
  if (type == fttAnd || type == fttOr) {
    const QLatin1String word = type == fttAnd ? QLatin1String("and") : QLatin1String("or");
    ASQL.Indent(AIndent).Line(QLatin1String("("));
    bool first = true;
    for (const TFilterTree* child : ANode.FilterTreeList) {
      if (!first) ASQL.Indent(AIndent).Line(word);
      first = false;
      AddSQLFilterTree(ASQL, *child, AIndent + 1);
    }
    ASQL.Indent(AIndent).Line(QLatin1String(")"));
    return;
  }
  const bool leaf = type == fttEqual || type == fttGreater || type == fttLess || type == fttEmpty ||
                    type == fttContaining;
  if (!leaf) {
    // Refused types are caught here too, for trees that did not pass through AddFilter's check.
    if (Refused(type)) RaiseRefused("TSQL.AddSQLFilterTree", type);
    RaiseExceptionPosFmt(
        QStringLiteral("TSQL.AddSQLFilterTree: Неизвестный тип узла дерева условий \"%s\"."),
        {DB->FilterTreeTypeToCapt(type)});
  }
  const TFld* fld = ANode.Fld();
  if (!fld)
    RaiseExceptionPos(
        QStringLiteral("TSQL.AddSQLFilterTree: У узла дерева условий не указано поле."));
  // A condition on the digest would tell it piece by piece.
  CheckNotSecret("TSQL.AddSQLFilterTree", *fld);
  const bool no = ANode.No();
  QLatin1String op;
  // Negation flips the operator. For example, fttGreater with No set renders " <= :".
  switch (type) {
    case fttEmpty:
      op = no ? QLatin1String(" is not null") : QLatin1String(" is null");
      break;
    case fttContaining:
      op = no ? QLatin1String(" not containing :") : QLatin1String(" containing :");
      break;
    default:
      if (!Comparable(fld->FldType()))
        RaiseExceptionPosFmt(
            QStringLiteral("TSQL.AddSQLFilterTree: Нет обработки типа поля \"%s\"."),
            {DB->FldTypeToCapt(fld->FldType())});
      if (type == fttEqual)
        op = no ? QLatin1String(" <> :") : QLatin1String(" = :");
      else if (type == fttGreater)
        op = no ? QLatin1String(" <= :") : QLatin1String(" > :");
      else
        op = no ? QLatin1String(" >= :") : QLatin1String(" < :");
      break;
  }
  ASQL.Indent(AIndent).Column(VarAsInt(ANode.JoinIndex), *fld) << op;
  // An fttEmpty node takes no parameter. Other leaves append their number, giving for example
  // "T2.NAME containing :5".
  if (type != fttEmpty) ASQL << VarAsInt(ANode.ParamIndex);
  ASQL.Eol();
}

void TSQL::AddWhere(TSQLText& ASQL, bool AWithAcc,
                    const std::vector<const TJoin*>& AInnerJoins) const {
  // Filters are joined by "and" in the order they were added, and the access condition comes last.
  // Update and delete pass false, so they never get it.
  std::vector<const TFilterTree*> roots;
  for (const TFilter* filter : FFilterList)
    if (filter->RootFilterTree) roots.push_back(filter->RootFilterTree.get());
  if (AWithAcc && FAccFilter->RootFilterTree) roots.push_back(FAccFilter->RootFilterTree.get());
  // With no condition and no inner join, no where clause is written.
  if (roots.empty() && AInnerJoins.empty()) return;
  ASQL.Line(QLatin1String("where"));
  for (std::size_t i = 0; i < roots.size(); ++i) {
    if (i > 0) ASQL.Line(QLatin1String("and"));
    AddSQLFilterTree(ASQL, *roots[i], 1);
  }
  for (std::size_t i = 0; i < AInnerJoins.size(); ++i) {
    if (i > 0 || !roots.empty()) ASQL.Line(QLatin1String("and"));
    const TJoin& join = *AInnerJoins[i];
    // Each join made left for ordering keeps its inner meaning as a test on its key. For example,
    // "T3.ID is not null" drops the rows an inner join on T3 would have dropped.
    ASQL.Indent(1).Column(join.Index, *join.Obj->PKFld) << QLatin1String(" is not null");
    ASQL.Eol();
  }
}

namespace {

// "  [left ]join TABLE Tn on Tn.KEY = Tp.REF"
void AddDataJoin(TSQLText& ASQL, const TJoin& AJoin, bool AAsLeft) {
  // AAsLeft forces a left join whatever the join's own flag says.
  ASQL.Indent(1) << (AJoin.Left || AAsLeft ? QLatin1String("left join ") : QLatin1String("join "))
                 << AJoin.Obj->Table() << QLatin1String(" ");
  ASQL.Alias(AJoin.Index) << QLatin1String(" on ");
  ASQL.Column(AJoin.Index, *AJoin.Obj->PKFld) << QLatin1String(" = ");
  ASQL.Column(AJoin.Join->Index, *AJoin.JoinFld).Eol();
}

// "  left join TABLE Tn on Tn.FK1 = Ta.UOA_KEY and Tn.FK2 = Tb.FLD"
void AddAccLeftJoin(TSQLText& ASQL, const TJoinAcc& AJoin) {
  ASQL.Indent(1) << QLatin1String("left join ") << AJoin.Obj->Table() << QLatin1String(" ");
  ASQL.Alias(AJoin.Index) << QLatin1String(" on ");
  ASQL.Column(AJoin.Index, *AJoin.FKFld1) << QLatin1String(" = ");
  ASQL.Column(AJoin.Join1->Index, *AJoin.Join1->Obj->PKFld) << QLatin1String(" and ");
  ASQL.Column(AJoin.Index, *AJoin.FKFld2) << QLatin1String(" = ");
  ASQL.Column(AJoin.Join2->Index, *AJoin.Join2Fld).Eol();
}

}  // namespace

QString TSQL::GetSelectSQL() const {
  CheckObj();
  // The size estimate is about 80 chars per column and per join, plus 16 lines more.
  TSQLText sql(qsizetype(80) * qsizetype(SQLFldList.size() + FJoinList.Count() + 16));
  sql.Line(QLatin1String("select"));
  for (std::size_t i = 0; i < SQLFldList.size(); ++i) {
    const TSQLFld& col = SQLFldList[i];
    CheckNotSecret("TSQL.GetSelectSQL", *col.Fld);
    sql.Indent(1).Column(col.Join->Index, *col.Fld).Comment(*col.Fld);
    sql.Separator(i, SQLFldList.size()).Eol();
  }
  sql.Line(QLatin1String("from"));
  sql.Indent(1) << FObj->Table() << QLatin1String(" ");
  sql.Alias(0).Eol();
  // An ordered select joins everything left and keeps the inner joins as conditions: the
  // engine then reads the main table first, through the index of the order when it has one,
  // instead of sorting every row of a join order of its own choice.
  std::vector<const TJoin*> innerJoins;
  // Records each join that ordering turns from inner to left, and tells the writer to render it
  // left whenever the select is ordered.
  const auto join = [&](const TJoin& AJoin) {
    if (Ordered && !AJoin.Left) innerJoins.push_back(&AJoin);
    return Ordered;
  };
  for (int i = 1; i < FJoinList.Count(); ++i) AddDataJoin(sql, *FJoinList[i], join(*FJoinList[i]));
  for (const TJoinAcc* acc : FJoinAccList) {
    // The kind of access join is told by the links it has: Join set means USR, only Join1 set
    // means UUA or UGA, and neither means UOA.
    if (acc->Join) {
      // The owner's user row (USR).
      AddDataJoin(sql, *acc, join(*acc));
    } else if (acc->Join1) {
      // UUA and UGA.
      AddAccLeftJoin(sql, *acc);
    } else {
      // UOA: the user and object ids are the session's own integers, written as literals.
      sql.Indent(1) << (join(*acc) ? QLatin1String("left join ") : QLatin1String("join "))
                    << acc->Obj->Table() << QLatin1String(" ");
      sql.Alias(acc->Index) << QLatin1String(" on ");
      sql.Column(acc->Index, *acc->FKFld1)
          << QLatin1String(" = ") << acc->Value1 << QLatin1String(" and ");
      sql.Column(acc->Index, *acc->FKFld2) << QLatin1String(" = ") << acc->Value2;
      sql.Eol();
    }
  }
  AddWhere(sql, true, innerJoins);
  if (Ordered) AddOrderBy(sql);
  return sql.Take();
}

// Writes the order columns up to the first one that is the main key. If none of them is the key,
// T0's key is appended last, so rows with equal sort values still come in a fixed order. With
// OrderList [name] this gives "T1.NAME," then "T0.ID". With an empty list, only the key is
// written.
void TSQL::AddOrderBy(TSQLText& ASQL) const {
  ASQL.Line(QLatin1String("order by"));
  bool keyDone = false;
  for (const TSQLOrder& order : OrderList) {
    // at() raises on an order that points past the selected columns.
    const TSQLFld& col = SQLFldList.at(static_cast<std::size_t>(order.SQLFldIndex));
    keyDone = keyDone || (col.Join == MainJoin() && col.Fld == FObj->PKFld);
    ASQL.Indent(1).Column(col.Join->Index, *col.Fld);
    if (order.Desc) ASQL << QLatin1String(" desc");
    // The comma is written only when another line follows, either the next order column or the
    // key.
    if (!keyDone) ASQL << QLatin1String(",");
    ASQL.Eol();
    if (keyDone) return;
  }
  ASQL.Indent(1).Column(0, *FObj->PKFld).Eol();
}

QString TSQL::GetInsertSQL() const {
  CheckObj();
  // The size estimate counts the columns twice, once for the column list and once for the values
  // list.
  TSQLText sql(qsizetype(80) * qsizetype(2 * SQLFldList.size() + 8));
  sql.Line(QLatin1String("insert into"));
  sql.Indent(1) << FObj->Table();
  sql.Eol().Line(QLatin1String("("));
  for (std::size_t i = 0; i < SQLFldList.size(); ++i) {
    const TFld& fld = *SQLFldList[i].Fld;
    sql.Indent(1) << fld.Field();
    sql.Comment(fld).Separator(i, SQLFldList.size()).Eol();
  }
  sql.Line(QLatin1String(") values ("));
  for (std::size_t i = 0; i < SQLFldList.size(); ++i) {
    const TFld& fld = *SQLFldList[i].Fld;
    // Each value is a named parameter spelled like its column.
    sql.Indent(1) << QLatin1String(":") << fld.Field();
    sql.Comment(fld).Separator(i, SQLFldList.size()).Eol();
  }
  sql.Line(QLatin1String(")"));
  return sql.Take();
}

QString TSQL::GetUpdateSQL() const {
  CheckObj();
  TSQLText sql(qsizetype(80) * qsizetype(SQLFldList.size() + 16));
  sql.Line(QLatin1String("update"));
  sql.Indent(1) << FObj->Table() << QLatin1String(" ");
  sql.Alias(0).Eol().Line(QLatin1String("set"));
  for (std::size_t i = 0; i < SQLFldList.size(); ++i) {
    const TFld& fld = *SQLFldList[i].Fld;
    // Each selected column is set from a parameter with the column's name.
    sql.Indent(1).Column(0, fld) << QLatin1String(" = :") << fld.Field();
    sql.Comment(fld).Separator(i, SQLFldList.size()).Eol();
  }
  // Only the filters' conditions restrict the rows updated, not the access condition.
  AddWhere(sql, false);
  return sql.Take();
}

QString TSQL::GetDeleteSQL() const {
  CheckObj();
  TSQLText sql(256);
  sql.Line(QLatin1String("delete")).Line(QLatin1String("from"));
  sql.Indent(1) << FObj->Table() << QLatin1String(" ");
  sql.Alias(0).Eol();
  AddWhere(sql, false);
  return sql.Take();
}

// Binds by the numbers PrepareFilterTree gave. And/or nodes have no field and fttEmpty nodes take
// no parameter, so both are skipped. That is why the access condition, built only from fttEmpty
// leaves, never needs binding.
void TSQL::SetParams(fb::Statement& AIBSQL) const {
  // Pre-order, like the numbering.
  std::function<void(const TFilterTree&)> bind = [&](const TFilterTree& ANode) {
    const TFld* fld = ANode.Fld();
    if (fld && ANode.FilterTreeType() != fttEmpty) {
      const TFldType type = fld->FldType();
      if (type == ftNone)
        RaiseExceptionPos(QStringLiteral("TSQL.SetParams: Неизвестный тип поля."));
      const Variant value = ANode.Value();
      const int index = VarAsInt(ANode.ParamIndex);
      // An assigned date is bound as a date. Any other empty value is bound as null.
      if (type == ftDate && value.isAssigned())
        AIBSQL.SetParam(index, Variant(value.toDate()));
      else
        AIBSQL.SetParam(index, value.isEmpty() ? Variant::Null() : value);
    }
    for (const TFilterTree* child : ANode.FilterTreeList) bind(*child);
  };
  for (const TFilter* filter : FFilterList)
    if (filter->RootFilterTree) bind(*filter->RootFilterTree);
}

void TSQL::ExecRecord(fb::Statement& AIBSQL, int AId) const {
  CheckObj();
  SetParams(AIBSQL);
  AIBSQL.ExecQuery();
  // Zero rows affected is reported as a missing record. AId is used only in the message.
  if (AIBSQL.RowsAffected() == 0)
    RaiseExceptionPosFmt(
        QStringLiteral("Запись объекта \"%s\" с кодом %d не найдена: возможно, ее уже удалили."),
        {FObj->Capt(), AId});
}
