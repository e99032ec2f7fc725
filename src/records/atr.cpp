#include "records/atr.h"

#include <QScopeGuard>

#include "db/fbclient.h"
#include "db/tdb.h"
#include "db/uihooks.h"
#include "db/utils.h"
#include "meta/formula.h"
#include "meta/obj.h"
#include "meta/sobj.h"
#include "records/currrate.h"
#include "sql/filter.h"
#include "sql/sqlbuilder.h"

namespace {

// What the grid says when a card is asked for a record the user may only see listed.
[[noreturn]] void RaiseNoReadCard(const TObj& AObj) {
  RaiseExceptionPosFmt(
      QStringLiteral("У вас нет доступа видеть карточку этой записи объекта \"%s\"."),
      {AObj.Capt()});
}

}  // namespace

TAtr::TAtr()
    : SQL(std::make_unique<TSQL>()),
      FCurrRateTable(std::make_unique<TCurrRateTable>()),
      PKFilter(std::make_unique<TFilter>()),
      IBSQLS(DB->CreateIBSQLS()),
      IBSQLC(DB->CreateIBSQLC()) {
  PKFilter->RootFilterTree = TFilterTree::CreateByType(fttEqual);
}

TAtr::~TAtr() {
  // The attributes' lookups refer to each other's formula nodes; they go together, first.
  FItems.clear();
}

void TAtr::SetObj(TObj* AObj) {
  FItems.clear();
  FColumns.clear();
  FObj = nullptr;
  New = false;
  if (AObj) {
    FItems.reserve(AObj->FldList.Count());
    for (TFld* fld : AObj->FldList) {
      std::unique_ptr<TAtrItem> item = NewAtrItem(fld);
      item->Fld = fld;
      item->Formula->Assign(fld->Formula());
      item->OnChange = [this](TAtrItem* AAtrItem) { RecalcDependants(AAtrItem); };
      FItems.push_back(std::move(item));
    }
    PKFilter->RootFilterTree->SetFld(AObj->PKFld);
  }
  FObj = AObj;
}

std::unique_ptr<TAtrItem> TAtr::NewAtrItem(TFld* /*AFld*/) {
  return std::make_unique<TAtrItem>();
}

TAtrItem* TAtr::GetByFld(const TFld* AFld) const {
  for (const auto& item : FItems)
    if (item->Fld == AFld) return item.get();
  return nullptr;
}

TAtrItem* TAtr::GetByField(const QString& AField) const {
  if (!FObj) RaiseExceptionPos(QStringLiteral("TAtr.GetByField: Объект не указан."));
  return GetByFld(FObj->GetFldByField(AField));
}

bool TAtr::Modified() const {
  for (const auto& item : FItems)
    if (item->Modified) return true;
  return false;
}

void TAtr::SetModifiedFalse() {
  for (const auto& item : FItems) item->Modified = false;
}

void TAtr::SetStatementText(fb::Statement& AStatement, const QString& AText) {
  // The same text keeps the prepared statement: loading the next record costs one execution.
  if (AStatement.Sql() != AText) AStatement.SetSql(AText);
}

// ---------------------------------------------------------------- loading

bool TAtr::PrepareSelect(bool AAggregatesOnly) {
  SQL->NoAcc = false;
  // A catalogue object has no access joins; its settings are never consulted.
  SQL->SkipReadAcc = FObj->Meta();
  SQL->SetObj(FObj);
  SQL->AddFilter(PKFilter.get());
  FColumns.assign(FItems.size(), -1);
  for (std::size_t i = 0; i < FItems.size(); ++i) {
    const TAtrItem& item = *FItems[i];
    // The user card's password control shows a dummy; the digest stays in the database.
    if (item.Fld->Secret()) continue;
    if (item.ForSelect() && (!AAggregatesOnly || item.Fld->AgrObjLink()))
      FColumns[i] = SQL->AddFld(item.Fld);
  }
  const bool any = !SQL->SQLFldList.empty();
  const QString text = SQL->GetSelectSQL();
  DebMsgFmt(AAggregatesOnly
                ? QStringLiteral("Запрос получения суммирующих полей карточки объекта \"%s\"\r\r%s")
                : QStringLiteral("Запрос получения карточки объекта \"%s\"\r\r%s"),
            {FObj->Capt(), text});
  SetStatementText(*IBSQLS, text);
  return any;
}

void TAtr::TakeAccValues() {
  FAcc = SQL->AccValues([&](int AIndex) { return IBSQLS->Field(AIndex); });
}

void TAtr::LoadRow(bool AAggregatesOnly, const char* AMethod) {
  fb::CloseOnExit closer(*IBSQLS);
  SQL->SetParams(*IBSQLS);
  IBSQLS->ExecQuery();
  if (IBSQLS->Eof())
    RaiseExceptionPosFmt(
        QStringLiteral("TAtr.%s: Запись объекта \"%s\" с кодом \"%d\" не найдена."),
        {QString::fromLatin1(AMethod), FObj->Capt(), PKFilter->RootFilterTree->Value()});
  const TAccValues previous = FAcc;
  TakeAccValues();
  // A record the user may only see in a list: nothing of it reaches the editor, which keeps
  // the rights of the record it had.
  if (!AAggregatesOnly && !CanAcc(aReadCard)) {
    FAcc = previous;
    RaiseNoReadCard(*FObj);
  }
  for (std::size_t i = 0; i < FItems.size(); ++i) {
    // Nor does a password typed before stay with the record loaded now.
    if (!AAggregatesOnly && FItems[i]->Fld->Secret()) FItems[i]->InitValue(Variant::Null(), false);
    if (FColumns[i] < 0) continue;
    if (AAggregatesOnly && !FItems[i]->Fld->AgrObjLink()) continue;
    FItems[i]->InitValue(IBSQLS->Field(FColumns[i]), false);
  }
}

void TAtr::SetRecId(int AId) {
  if (!FObj) RaiseExceptionPos(QStringLiteral("TAtr.SetRecId: Объект не указан."));
  InitFormulas(nullptr);
  // A record that is missing or hidden from the user leaves the editor on the record it had:
  // the key filter is what the next update writes to.
  const Variant previous = PKFilter->RootFilterTree->Value();
  auto restoreKey = qScopeGuard([&] { PKFilter->RootFilterTree->SetValue(previous); });
  PKFilter->RootFilterTree->SetValue(AId);
  if (PrepareSelect(false)) {
    LoadRow(false, "SetRecId");
  } else {
    const TAccValues previous = FAcc;
    FAcc = TAccValues();
    if (!CanAcc(aReadCard)) {
      FAcc = previous;
      RaiseNoReadCard(*FObj);
    }
  }
  restoreKey.dismiss();
  SetModifiedFalse();
  New = false;
  FRecId = AId;
}

void TAtr::ReadAccValues() {
  if (!FObj) RaiseExceptionPos(QStringLiteral("TAtr.ReadAccValues: Объект не указан."));
  FAcc = TAccValues();
  if (FObj->Meta()) return;
  SQL->NoAcc = false;
  SQL->SkipReadAcc = false;
  SQL->SetObj(FObj);
  PKFilter->RootFilterTree->SetValue(FRecId);
  SQL->AddFilter(PKFilter.get());
  // Without an access field of its own or of a parent every record is judged alike.
  if (SQL->OwnSQLFldIndex < 0 && SQL->ParentOwnSQLFldIndex < 0) return;
  SetStatementText(*IBSQLS, SQL->GetSelectSQL());
  fb::CloseOnExit closer(*IBSQLS);
  SQL->SetParams(*IBSQLS);
  IBSQLS->ExecQuery();
  if (IBSQLS->Eof()) return;
  TakeAccValues();
}

void TAtr::RefreshArgFlieds() {
  if (!FObj) RaiseExceptionPos(QStringLiteral("TAtr.RefreshArgFlieds: Объект не указан."));
  PKFilter->RootFilterTree->SetValue(FRecId);
  if (PrepareSelect(true)) LoadRow(true, "RefreshArgFlieds");
}

// ---------------------------------------------------------------- new record

void TAtr::SetDefaultValues(TObjLink* AObjLink, const Variant& AParentId) {
  if (!FObj) RaiseExceptionPos(QStringLiteral("TAtr.SetDefaultValues: Объект не указан."));
  InitFormulas(AObjLink);
  for (const auto& item : FItems)
    if (FormulaAttribute(*item)) item->NeedCalc = true;
  // Also clears ForInsert: an untouched default leaves the column to the database's default.
  for (const auto& item : FItems)
    item->InitValue(item->Fld->Def0() ? Variant(0) : Variant::Null(), false);
  for (const auto& item : FItems)
    if (FormulaAttribute(*item) && item->NeedCalc) CalcAtrItem(item.get());
  if (AObjLink) {
    TAtrItem* parent = GetByFld(AObjLink->ChildFld());
    if (!parent)
      RaiseExceptionPosFmt(
          QStringLiteral("TAtr.SetDefaultValues: Связь \"%s\" не ведет к объекту \"%s\"."),
          {AObjLink->Capt(), FObj->Capt()});
    parent->SetValue(AParentId);
  }
  SetModifiedFalse();
  New = true;
}

// ---------------------------------------------------------------- checks

void TAtr::RaiseCheckInsertAtrItem(TAtrItem* AAtrItem) const {
  throw ECheckFldException::CreateFmtAtrItem(
      QStringLiteral("Невозможно добавить запись для объекта \"%s\", т.к. для поля \"%s\" не "
                     "указано значение."),
      AAtrItem, {FObj->Capt(), AAtrItem->Fld->Capt()});
}

void TAtr::CheckInsert() {
  for (TFld* fld : FObj->FldList) {
    if (!fld->NotNull()) continue;
    TAtrItem* item = GetByFld(fld);
    if (item) {
      if (item->Value().isNull()) RaiseCheckInsertAtrItem(item);
    } else if (!fld->Def0()) {
      RaiseExceptionPosFmt(
          QStringLiteral("Невозможно добавить запись для объекта \"%s\", т.к. для поля \"%s\" не "
                         "указано значение."),
          {FObj->Capt(), fld->Capt()});
    }
  }
  CheckCatalogueText(QStringLiteral("добавить"));
}

void TAtr::CheckUpdate() {
  for (const auto& item : FItems)
    if (item->Modified && item->Fld->NotNull() && item->Value().isNull())
      throw ECheckFldException::CreateFmtAtrItem(
          QStringLiteral("Невозможно изменить запись для объекта \"%s\", т.к. для поля \"%s\" не "
                         "указано значение."),
          item.get(), {FObj->Capt(), item->Fld->Capt()});
  CheckCatalogueText(QStringLiteral("изменить"));
}

void TAtr::CheckCatalogueText(const QString& AAction) const {
  // Statements are made from catalogue text, and the engine reads a statement only up to a NUL
  // character.
  if (!FObj->Meta()) return;
  for (const auto& item : FItems) {
    if (!(New ? item->ForInsert : item->Modified)) continue;
    const Variant& value = item->Value();
    if (value.type() == Variant::Type::String && value.toString().contains(QChar(0)))
      throw ECheckFldException::CreateFmtAtrItem(
          QStringLiteral("Невозможно %s запись для объекта \"%s\", т.к. значение поля \"%s\" "
                         "содержит недопустимый символ с кодом 0."),
          item.get(), {AAction, FObj->Capt(), item->Fld->Capt()});
  }
}

namespace {

// Reads record AId of AObj as the current user's select of AObj lists it; false when the record
// is hidden from the user or gone. AValues receives the row's access values.
// With ANoAcc, whether the record is there at all.
bool ReadVisible(TObj& AObj, const Variant& AId, TAccValues* AValues, bool ANoAcc = false) {
  TSQL sql;
  sql.NoAcc = ANoAcc;
  sql.SetObj(&AObj);
  sql.AddFld(AObj.PKFld);
  TFilter key;
  key.RootFilterTree = TFilterTree::CreateByParam(0, AObj.PKFld, false, fttEqual, AId);
  sql.AddFilter(&key);
  // Inside a write bracket the record may be one written in it a moment ago.
  std::unique_ptr<fb::Statement> select =
      DB->InTransaction() ? DB->CreateIBSQLC() : DB->CreateIBSQLS();
  select->SetSql(sql.GetSelectSQL());
  fb::CloseOnExit closer(*select);
  sql.SetParams(*select);
  select->ExecQuery();
  if (select->Eof()) return false;
  if (AValues) *AValues = sql.AccValues([&](int AIndex) { return select->Field(AIndex); });
  return true;
}

}  // namespace

void TAtr::CheckRefs() const {
  for (const auto& item : FItems) {
    const TFld& fld = *item->Fld;
    if (fld.FldType() != ftFK || fld.Virt()) continue;
    if (!(New ? item->ForInsert : item->Modified)) continue;
    const Variant& value = item->Value();
    if (value.isNull() || (!New && value == item->OldValue())) continue;
    // Catalogue rows carry no rights: every user reads them.
    TObj* target = fld.FKObj();
    if (!target || target->Meta()) continue;
    // A record that is not there at all is the foreign key's to refuse, in the engine's words.
    if (!ReadVisible(*target, value, nullptr) && ReadVisible(*target, value, nullptr, true))
      throw ECheckFldException::CreateFmtAtrItem(
          QStringLiteral("Невозможно сохранить запись объекта \"%s\": запись, указанная в поле "
                         "\"%s\", вам недоступна."),
          item.get(), {FObj->Capt(), fld.Capt()});
  }
}

void TAtr::CheckAccParent() const {
  TFldList path;
  TObj* parent = FObj->GetAccParent(&path);
  if (!parent) return;
  TAtrItem* item = GetByFld(path[0]);
  if (!item) return;
  // A record that stays under its parent was judged with the access values it was read with.
  if (!New && (!item->Modified || item->Value() == item->OldValue())) return;
  TAccValues values;
  TObj* first = path[0]->FKObj();
  // A hidden record was refused by CheckRefs, a missing one is the foreign key's; without one
  // the row is judged as under a record without owner.
  if (!item->Value().isNull() && first && !ReadVisible(*first, item->Value(), &values)) return;
  const bool open = first == parent ? parent->CanAcc(values.Own, values.Grp, values.Usr, aReadCard)
                                    : parent->CanAcc(values.ParentOwn, values.ParentGrp,
                                                     values.ParentUsr, aReadCard);
  if (!open)
    throw ECheckFldException::CreateFmtAtrItem(
        QStringLiteral("Невозможно сохранить запись объекта \"%s\": у вас нет доступа к записи "
                       "объекта \"%s\", к которой она относится через поле \"%s\"."),
        item, {FObj->Capt(), parent->Capt(), path[0]->Capt()});
}

void TAtr::CheckTextSize() const {
  for (const auto& item : FItems) {
    if (!(New ? item->ForInsert && !item->Fld->Virt() : item->ForUpdate())) continue;
    // A password is stored as its digest, whatever its length.
    if (item->Fld->Secret()) continue;
    const TFldType type = item->Fld->FldType();
    if (type != ftString && type != ftObjTempl) continue;
    const Variant size = item->Fld->FldByField(QStringLiteral("FLD_SIZE")).Value;
    if (!size.isAssigned() || size.toInt() <= 0 || item->Value().isNull()) continue;
    // The engine counts characters, not UTF-16 units.
    const qsizetype length = item->Value().toString().toUcs4().size();
    if (length > size.toInt())
      throw ECheckFldException::CreateFmtAtrItem(
          QStringLiteral("Невозможно %s запись для объекта \"%s\", т.к. значение поля \"%s\" "
                         "длиннее допустимого (размер поля — %d, длина значения — %d)."),
          item.get(),
          {New ? QStringLiteral("добавить") : QStringLiteral("изменить"), FObj->Capt(),
           item->Fld->Capt(), size.toInt(), static_cast<qint64>(length)});
  }
}

bool TAtr::CanAcc(TAcc AAcc) const {
  if (FObj->Meta()) return FObj->CanAccMeta(AAcc);
  return FObj->CanAccRow(FAcc, AAcc);
}

void TAtr::CheckAcc(TAcc AAcc) const {
  if (!CanAcc(AAcc))
    RaiseExceptionPosFmt(
        QStringLiteral("У вас нет доступа редактировать эту запись объекта \"%s\"."),
        {FObj->Capt()});
}

// ---------------------------------------------------------------- writing

void TAtr::SetNewId() {
  TAtrItem* key = GetByFld(FObj->PKFld);
  if (!key)
    RaiseExceptionPosFmt(QStringLiteral("TAtr.SetNewId: У объекта \"%s\" нет ключевого поля."),
                         {FObj->Capt()});
  if (key->Value().isNull()) key->InitValue(FObj->GetNewId(), true);
}

void TAtr::SetParam(TAtrItem* AAtrItem) {
  const QString name = AAtrItem->Fld->Field();
  const Variant& value = AAtrItem->Value();
  if (value.isNull()) {
    IBSQLC->SetParam(name, Variant::Null());
    return;
  }
  switch (AAtrItem->Fld->FldType()) {
    case ftString:
    case ftObjTempl: {
      const QString text = value.toString();
      if (text.isEmpty()) {
        IBSQLC->SetParam(name, Variant::Null());
        return;
      }
      IBSQLC->SetParam(name, text);
      return;
    }
    case ftDate:
      IBSQLC->SetParam(name, value.toDate());
      return;
    default:
      IBSQLC->SetParam(name, value);
      return;
  }
}

void TAtr::PrepareInsert() {
  SQL->NoAcc = true;
  SQL->SkipReadAcc = true;
  SQL->SetObj(FObj);
  // A virtual field has no column, whatever an initialisation asked for.
  for (const auto& item : FItems)
    if (item->ForInsert && !item->Fld->Virt()) SQL->AddFld(item->Fld);
  const QString text = SQL->GetInsertSQL();
  DebMsgFmt(QStringLiteral("Запрос добавления для объекта \"%s\"\r\r%s"), {FObj->Capt(), text});
  SetStatementText(*IBSQLC, text);
}

bool TAtr::PrepareUpdate() {
  SQL->NoAcc = true;
  // The access settings were read with the record; an update has no access joins.
  SQL->SkipReadAcc = true;
  SQL->SetObj(FObj);
  SQL->AddFilter(PKFilter.get());
  for (const auto& item : FItems)
    if (item->ForUpdate()) SQL->AddFld(item->Fld);
  const bool any = !SQL->SQLFldList.empty();
  const QString text = SQL->GetUpdateSQL();
  DebMsgFmt(QStringLiteral("Запрос обновления карточки объекта \"%s\"\r\r%s"),
            {FObj->Capt(), text});
  if (any) SetStatementText(*IBSQLC, text);
  return any;
}

void TAtr::Post() {
  if (!FObj) RaiseExceptionPos(QStringLiteral("TAtr.Post: Объект не указан."));
  if (New) {
    // The right to add is judged by the user's current settings.
    if (!FObj->Meta()) FObj->ReadAcc();
    FObj->CheckAdd();
    SetNewId();
    // A hidden reference first: its lookups left the fields it fills empty.
    CheckRefs();
    CheckInsert();
    CheckAccParent();
    CheckTextSize();
    PrepareInsert();
    for (const auto& item : FItems)
      if (item->ForInsert && !item->Fld->Virt()) SetParam(item.get());
    IBSQLC->ExecQuery();
    FRecId = GetByFld(FObj->PKFld)->AsInteger();
    PKFilter->RootFilterTree->SetValue(FRecId);
    return;
  }
  CheckAcc(aEdit);
  CheckRefs();
  CheckUpdate();
  CheckAccParent();
  CheckTextSize();
  PKFilter->RootFilterTree->SetValue(FRecId);
  if (!PrepareUpdate()) return;
  for (const auto& item : FItems)
    if (item->ForUpdate()) SetParam(item.get());
  SQL->ExecRecord(*IBSQLC, FRecId);
}

// ---------------------------------------------------------------- copying

void TAtr::CopyDataTo(TSObj& ASObj, bool AllFields) const {
  for (const auto& item : FItems)
    if (AllFields || item->Modified) ASObj.FldByField(item->Fld->Field()).Value = item->Value();
}

void TAtr::CopyDataFrom(const TSObj& ASObj) {
  for (const TObjFld& pair : ASObj.Pairs()) GetByField(pair.Field)->SetValue(pair.Value);
}
