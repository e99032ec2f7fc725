#include "sql/sqlbuilder.h"

#include <functional>

#include "db/fbclient.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "layouts/tbl.h"
#include "meta/obj.h"
#include "meta/uoa.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kIndent = QStringLiteral("  ");

void AddLine(QString& ASQL, const QString& ALine) {
  ASQL += ALine;
  ASQL += kCrLf;
}

QString Alias(int AIndex) {
  return QStringLiteral("T") + QString::number(AIndex);
}

// A caption goes between "/*" and "*/"; a "*/" inside it would end the comment early and
// turn the rest of the caption into statement text.
QString CommentText(const QString& ACapt) {
  if (!ACapt.contains(QLatin1String("*/"))) return ACapt;
  return QString(ACapt).replace(QLatin1String("*/"), QLatin1String("* /"));
}

QString Comment(const TFld& AFld) {
  return QStringLiteral(" /* ") + CommentText(AFld.Capt()) + QStringLiteral(" */");
}

QString Separator(std::size_t AIndex, std::size_t ACount) {
  return AIndex + 1 < ACount ? QStringLiteral(",") : QString();
}

// Types a comparison with a bound value can be made on.
bool Comparable(TFldType AType) {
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
  return QString::number(int(AType));
}

[[noreturn]] void RaiseRefused(const char* AMethod, TFilterTreeType AType) {
  RaiseExceptionPosFmt(
      QStringLiteral("%s: Тип узла дерева условий \"%s\" не поддерживается: у узла одно значение."),
      {QString::fromLatin1(AMethod), TypeSId(AType)});
}

void CheckSupported(const TFilterTree& ANode) {
  const TFilterTreeType type = ANode.FilterTreeType();
  if (Refused(type)) RaiseRefused("TSQL.AddFilter", type);
  for (const TFilterTree* child : ANode.FilterTreeList) CheckSupported(*child);
}

TObj& CatalogueObj(const char* ATable) {
  return *DB->ObjList->GetObjByTable(QString::fromLatin1(ATable));
}

TFld* FldOf(const TObj& AObj, const char* AField) {
  return AObj.GetFldByField(QString::fromLatin1(AField));
}

}  // namespace

TSQL::TSQL()
    : FFilterList(std::make_unique<TFilterList>(false)), FAccFilter(std::make_unique<TFilter>()) {
  Reset();
}

TSQL::~TSQL() = default;

void TSQL::Reset() {
  SQLFldList.clear();
  FJoinList.Clear();
  FFilterList->Clear();
  FJoinAccList.Clear();
  FAccFilter->Clear();
  FLastJoinIndex = -1;
  FLastParamIndex = -1;
  PKSQLFldIndex = -1;
  OwnSQLFldIndex = -1;
  GrpAccSQLFldIndex = -1;
  UsrAccSQLFldIndex = -1;
}

void TSQL::CheckObj() const {
  if (!FObj) RaiseExceptionPos(QStringLiteral("TSQL: Объект не указан."));
}

void TSQL::SetObj(TObj* AObj) {
  FObj = nullptr;
  Reset();
  if (!AObj) return;
  auto main = std::make_unique<TJoin>();
  main->Index = NextJoinIndex();
  main->Obj = AObj;
  FJoinList.Add(std::move(main));
  if (!SkipReadAcc) AObj->ReadAcc();
  if (!AObj->Meta() && !NoAcc) BuildAcc(AObj);
  FObj = AObj;
}

void TSQL::BuildAcc(TObj* AObj) {
  TObj& uoa = CatalogueObj("UOA");
  TFld* accFld = AObj->GetAccFld();
  const TUOA& settings = *AObj->UOA();
  const bool detail = accFld && settings.Own() == aDetail;
  const bool ownerless = settings.NoOwn() != aNoAcc;

  auto a0 = std::make_unique<TJoinAcc>();
  a0->Index = NextJoinIndex();
  a0->Obj = &uoa;
  a0->FKFld1 = FldOf(uoa, "USR_ID");
  a0->FKFld2 = FldOf(uoa, "OBJ_ID");
  a0->Value1 = DB->CurrentUserId;
  a0->Value2 = AObj->Id();
  TJoinAcc* A0 = FJoinAccList.Add(std::move(a0));

  TJoinAcc* A1 = nullptr;
  TJoinAcc* A3 = nullptr;
  if (detail) {
    TObj& uua = CatalogueObj("UUA");
    auto a1 = std::make_unique<TJoinAcc>();
    a1->Index = NextJoinIndex();
    a1->Obj = &uua;
    a1->FKFld1 = FldOf(uua, "UOA_ID");
    a1->FKFld2 = FldOf(uua, "USR_ID");
    a1->Join1 = A0;
    a1->Join2 = MainJoin();
    a1->Join2Fld = accFld;
    a1->Left = true;
    A1 = FJoinAccList.Add(std::move(a1));

    TObj& usr = CatalogueObj("USR");
    auto a2 = std::make_unique<TJoinAcc>();
    a2->Index = NextJoinIndex();
    a2->Obj = &usr;
    a2->FKFld1 = accFld;
    a2->Join1 = MainJoin();
    a2->Join = MainJoin();
    a2->JoinFld = accFld;
    a2->Left = ownerless;
    TJoinAcc* A2 = FJoinAccList.Add(std::move(a2));

    TObj& uga = CatalogueObj("UGA");
    auto a3 = std::make_unique<TJoinAcc>();
    a3->Index = NextJoinIndex();
    a3->Obj = &uga;
    a3->FKFld1 = FldOf(uga, "UOA_ID");
    a3->FKFld2 = FldOf(uga, "USRGRP_ID");
    a3->Join1 = A0;
    a3->Join2 = A2;
    a3->Join2Fld = FldOf(usr, "USRGRP_ID");
    a3->Left = true;
    A3 = FJoinAccList.Add(std::move(a3));
  }

  // Every leaf tests for null, so the access condition takes no parameters.
  auto leaf = [](TFilterTree& AParent, TJoin* AJoin, TFld* AFld, bool ANotNull) {
    AParent.AddSomeFilterTree(AJoin->Index, AFld, ANotNull, fttEmpty, Variant::Null());
  };
  TFld* noOwnAcc = FldOf(uoa, "NOOWNACC_ID");
  if (!accFld) {
    FAccFilter->RootFilterTree =
        TFilterTree::CreateByParam(A0->Index, noOwnAcc, true, fttEmpty, Variant::Null());
  } else if (detail) {
    OwnSQLFldIndex = AddSelFld(accFld, MainJoin());
    GrpAccSQLFldIndex = AddSelFld(FldOf(*A3->Obj, "ACC_ID"), A3);
    UsrAccSQLFldIndex = AddSelFld(FldOf(*A1->Obj, "ACC_ID"), A1);
    FAccFilter->RootFilterTree = TFilterTree::CreateByType(fttOr);
    TFilterTree& root = *FAccFilter->RootFilterTree;
    leaf(root, A1, A1->Obj->PKFld, true);
    leaf(root, A3, A3->Obj->PKFld, true);
    if (ownerless) leaf(root, MainJoin(), accFld, false);
  } else {
    OwnSQLFldIndex = AddSelFld(accFld, MainJoin());
    FAccFilter->RootFilterTree = TFilterTree::CreateByType(fttOr);
    TFilterTree& root = *FAccFilter->RootFilterTree;
    TFilterTree& noOwner = *root.AddTypeFilterTree(fttAnd);
    leaf(noOwner, A0, noOwnAcc, true);
    leaf(noOwner, MainJoin(), accFld, false);
    TFilterTree& owner = *root.AddTypeFilterTree(fttAnd);
    leaf(owner, A0, FldOf(uoa, "OWNACC_ID"), true);
    leaf(owner, MainJoin(), accFld, true);
  }
}

TJoin* TSQL::GetJoin(TFld* AFld, TJoin* AParent) {
  for (int i = 1; i < FJoinList.Count(); ++i) {
    TJoin* join = FJoinList[i];
    if (join->JoinFld == AFld && join->Join == AParent) return join;
  }
  auto join = std::make_unique<TJoin>();
  join->Index = NextJoinIndex();
  join->Obj = AFld->FKObj();
  join->Join = AParent;
  join->JoinFld = AFld;
  // Inner only while every reference from T0 down to here must hold a value.
  join->Left = !(AFld->NotNull() && !AParent->Left);
  return FJoinList.Add(std::move(join));
}

TJoin* TSQL::AddJoin(TFld* /*AFld*/, const TFldList& APath, bool SkipFirstPath) {
  CheckObj();
  TJoin* join = MainJoin();
  for (int i = SkipFirstPath ? 1 : 0; i < APath.Count(); ++i) join = GetJoin(APath[i], join);
  return join;
}

int TSQL::AddSelFld(TFld* AFld, TJoin* AJoin) {
  for (std::size_t i = 0; i < SQLFldList.size(); ++i)
    if (SQLFldList[i].Fld == AFld && SQLFldList[i].Join == AJoin) return int(i);
  SQLFldList.push_back({AFld, AJoin});
  return int(SQLFldList.size()) - 1;
}

int TSQL::AddFld(TFld* AFld) {
  CheckObj();
  return AddSelFld(AFld, MainJoin());
}

void TSQL::AddTbl(const TTbl& ATbl) {
  CheckObj();
  if (!ATbl.TblTree)
    RaiseExceptionPosFmt(QStringLiteral("TSQL.AddTbl: У таблицы \"%s\" нет дерева колонок."),
                         {ATbl.Capt()});
  TTblTree& root = *ATbl.TblTree;
  PKSQLFldIndex = AddSelFld(root.Fld(), MainJoin());
  root.ColNum = PKSQLFldIndex;
  AddTblTree(root, MainJoin());
}

void TSQL::AddTblTree(const TTblTree& ANode, TJoin* AJoin) {
  for (TTblTree* child : ANode.TblTreeList) {
    if (child->Fld()->FldType() == ftFK)
      AddTblTree(*child, GetJoin(child->Fld(), AJoin));
    else
      child->ColNum = AddSelFld(child->Fld(), AJoin);
  }
}

void TSQL::AddFilter(TFilter* AFilter) {
  CheckObj();
  if (AFilter->RootFilterTree) {
    // Refused before anything is numbered or joined.
    CheckSupported(*AFilter->RootFilterTree);
    PrepareFilterTree(*AFilter->RootFilterTree);
  }
  FFilterList->Add(AFilter);
}

void TSQL::PrepareFilterTree(TFilterTree& ANode) {
  if (ANode.Fld()) ANode.JoinIndex = AddJoin(ANode.Fld(), ANode.Path, false)->Index;
  // And/or nodes take a number too and never use it.
  if (ANode.FilterTreeType() != fttEmpty) ANode.ParamIndex = NextParamIndex();
  for (TFilterTree* child : ANode.FilterTreeList) PrepareFilterTree(*child);
}

void TSQL::AddSQLFilterTree(QString& ASQL, const TFilterTree& ANode, const QString& AIndent) const {
  const TFilterTreeType type = ANode.FilterTreeType();
  if (type == fttAnd || type == fttOr) {
    const QString word = AIndent + (type == fttAnd ? QStringLiteral("and") : QStringLiteral("or"));
    const QString inner = AIndent + kIndent;
    AddLine(ASQL, AIndent + QLatin1Char('('));
    bool first = true;
    for (const TFilterTree* child : ANode.FilterTreeList) {
      if (!first) AddLine(ASQL, word);
      first = false;
      AddSQLFilterTree(ASQL, *child, inner);
    }
    AddLine(ASQL, AIndent + QLatin1Char(')'));
    return;
  }
  const bool leaf = type == fttEqual || type == fttGreater || type == fttLess || type == fttEmpty ||
                    type == fttContaining;
  if (!leaf) {
    if (Refused(type)) RaiseRefused("TSQL.AddSQLFilterTree", type);
    RaiseExceptionPosFmt(
        QStringLiteral("TSQL.AddSQLFilterTree: Неизвестный тип узла дерева условий \"%s\"."),
        {DB->FilterTreeTypeToCapt(type)});
  }
  const TFld* fld = ANode.Fld();
  if (!fld)
    RaiseExceptionPos(
        QStringLiteral("TSQL.AddSQLFilterTree: У узла дерева условий не указано поле."));
  const QString column =
      AIndent + Alias(VarAsInt(ANode.JoinIndex)) + QLatin1Char('.') + fld->Field();
  const bool no = ANode.No();
  if (type == fttEmpty) {
    AddLine(ASQL, column + (no ? QStringLiteral(" is not null") : QStringLiteral(" is null")));
    return;
  }
  const QString param = QStringLiteral(" :") + QString::number(VarAsInt(ANode.ParamIndex));
  if (type == fttContaining) {
    AddLine(
        ASQL,
        column + (no ? QStringLiteral(" not containing") : QStringLiteral(" containing")) + param);
    return;
  }
  if (!Comparable(fld->FldType()))
    RaiseExceptionPosFmt(QStringLiteral("TSQL.AddSQLFilterTree: Нет обработки типа поля \"%s\"."),
                         {DB->FldTypeToCapt(fld->FldType())});
  QString op;
  switch (type) {
    case fttEqual:
      op = no ? QStringLiteral("<>") : QStringLiteral("=");
      break;
    case fttGreater:
      op = no ? QStringLiteral("<=") : QStringLiteral(">");
      break;
    default:  // fttLess
      op = no ? QStringLiteral(">=") : QStringLiteral("<");
      break;
  }
  AddLine(ASQL, column + QLatin1Char(' ') + op + param);
}

void TSQL::AddWhere(QString& ASQL, bool AWithAcc) const {
  std::vector<const TFilterTree*> roots;
  for (const TFilter* filter : *FFilterList)
    if (filter->RootFilterTree) roots.push_back(filter->RootFilterTree.get());
  if (AWithAcc && FAccFilter->RootFilterTree) roots.push_back(FAccFilter->RootFilterTree.get());
  if (roots.empty()) return;
  AddLine(ASQL, QStringLiteral("where"));
  for (std::size_t i = 0; i < roots.size(); ++i) {
    if (i > 0) AddLine(ASQL, QStringLiteral("and"));
    AddSQLFilterTree(ASQL, *roots[i], kIndent);
  }
}

QString TSQL::GetSelectSQL() const {
  CheckObj();
  QString sql;
  sql.reserve(int(64 * (SQLFldList.size() + FJoinList.Count() + 8)));
  AddLine(sql, QStringLiteral("select"));
  for (std::size_t i = 0; i < SQLFldList.size(); ++i) {
    const TSQLFld& col = SQLFldList[i];
    AddLine(sql, kIndent + Alias(col.Join->Index) + QLatin1Char('.') + col.Fld->Field() +
                     Comment(*col.Fld) + Separator(i, SQLFldList.size()));
  }
  AddLine(sql, QStringLiteral("from"));
  AddLine(sql, kIndent + FObj->Table() + QLatin1Char(' ') + Alias(0));

  // "  [left ]join TABLE Tn on Tn.KEY = Tp.REF"
  auto dataJoin = [&](const TJoin& AJoin) {
    AddLine(sql, kIndent + (AJoin.Left ? QStringLiteral("left join ") : QStringLiteral("join ")) +
                     AJoin.Obj->Table() + QLatin1Char(' ') + Alias(AJoin.Index) +
                     QStringLiteral(" on ") + Alias(AJoin.Index) + QLatin1Char('.') +
                     AJoin.Obj->PKFld->Field() + QStringLiteral(" = ") + Alias(AJoin.Join->Index) +
                     QLatin1Char('.') + AJoin.JoinFld->Field());
  };
  // "  left join TABLE Tn on Tn.FK1 = T<A0>.UOA_KEY and Tn.FK2 = T<j2>.J2FLD"
  auto accLeftJoin = [&](const TJoinAcc& AJoin) {
    AddLine(sql, kIndent + QStringLiteral("left join ") + AJoin.Obj->Table() + QLatin1Char(' ') +
                     Alias(AJoin.Index) + QStringLiteral(" on ") + Alias(AJoin.Index) +
                     QLatin1Char('.') + AJoin.FKFld1->Field() + QStringLiteral(" = ") +
                     Alias(AJoin.Join1->Index) + QLatin1Char('.') +
                     AJoin.Join1->Obj->PKFld->Field() + QStringLiteral(" and ") +
                     Alias(AJoin.Index) + QLatin1Char('.') + AJoin.FKFld2->Field() +
                     QStringLiteral(" = ") + Alias(AJoin.Join2->Index) + QLatin1Char('.') +
                     AJoin.Join2Fld->Field());
  };
  for (int i = 1; i < FJoinList.Count(); ++i) dataJoin(*FJoinList[i]);
  if (!FJoinAccList.Empty()) {
    // The user and object ids are the session's own integers, written as literals.
    const TJoinAcc& a0 = *FJoinAccList[0];
    AddLine(sql, kIndent + QStringLiteral("join ") + a0.Obj->Table() + QLatin1Char(' ') +
                     Alias(a0.Index) + QStringLiteral(" on ") + Alias(a0.Index) + QLatin1Char('.') +
                     a0.FKFld1->Field() + QStringLiteral(" = ") + QString::number(a0.Value1) +
                     QStringLiteral(" and ") + Alias(a0.Index) + QLatin1Char('.') +
                     a0.FKFld2->Field() + QStringLiteral(" = ") + QString::number(a0.Value2));
    if (FJoinAccList.Count() == 4) {
      accLeftJoin(*FJoinAccList[1]);
      dataJoin(*FJoinAccList[2]);
      accLeftJoin(*FJoinAccList[3]);
    }
  }
  AddWhere(sql, true);
  return sql;
}

QString TSQL::GetInsertSQL() const {
  CheckObj();
  QString sql;
  AddLine(sql, QStringLiteral("insert into"));
  AddLine(sql, kIndent + FObj->Table());
  AddLine(sql, QStringLiteral("("));
  for (std::size_t i = 0; i < SQLFldList.size(); ++i) {
    const TFld& fld = *SQLFldList[i].Fld;
    AddLine(sql, kIndent + fld.Field() + Comment(fld) + Separator(i, SQLFldList.size()));
  }
  AddLine(sql, QStringLiteral(") values ("));
  for (std::size_t i = 0; i < SQLFldList.size(); ++i) {
    const TFld& fld = *SQLFldList[i].Fld;
    AddLine(sql, kIndent + QLatin1Char(':') + fld.Field() + Comment(fld) +
                     Separator(i, SQLFldList.size()));
  }
  AddLine(sql, QStringLiteral(")"));
  return sql;
}

QString TSQL::GetUpdateSQL() const {
  CheckObj();
  QString sql;
  AddLine(sql, QStringLiteral("update"));
  AddLine(sql, kIndent + FObj->Table() + QLatin1Char(' ') + Alias(0));
  AddLine(sql, QStringLiteral("set"));
  for (std::size_t i = 0; i < SQLFldList.size(); ++i) {
    const TFld& fld = *SQLFldList[i].Fld;
    AddLine(sql, kIndent + Alias(0) + QLatin1Char('.') + fld.Field() + QStringLiteral(" = :") +
                     fld.Field() + Comment(fld) + Separator(i, SQLFldList.size()));
  }
  AddWhere(sql, false);
  return sql;
}

QString TSQL::GetDeleteSQL() const {
  CheckObj();
  QString sql;
  AddLine(sql, QStringLiteral("delete"));
  AddLine(sql, QStringLiteral("from"));
  AddLine(sql, kIndent + FObj->Table() + QLatin1Char(' ') + Alias(0));
  AddWhere(sql, false);
  return sql;
}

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
      if (type == ftDate && value.isAssigned())
        AIBSQL.SetParam(index, Variant(value.toDate()));
      else
        AIBSQL.SetParam(index, value.isEmpty() ? Variant::Null() : value);
    }
    for (const TFilterTree* child : ANode.FilterTreeList) bind(*child);
  };
  for (const TFilter* filter : *FFilterList)
    if (filter->RootFilterTree) bind(*filter->RootFilterTree);
}
