/*
 * Models the catalogue in memory: fields, links and objects are TSObj rows whose named columns
 * back their accessors, and each pointer setter also writes the matching id column. An object owns
 * its fields in FldList and the links to its children in ChildList, while each such link is also
 * entered, without ownership, in the referencing object's ParentList. Loading goes fields first
 * (setting PKFld), then links, then aggregate fields resolved against child links, and
 * SetFldFKData last, since it needs ParentLists filled. Access checks combine the current user's
 * TUOA settings with per-row owner, group and user values, following main detail links up to an
 * object with an access field.
 */
#include "meta/obj.h"

#include <QStringList>
#include <algorithm>

#include "db/format.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "meta/formula.h"
#include "meta/objlist.h"
#include "meta/templ.h"
#include "meta/uoa.h"

namespace {

// Resolves a catalogue object by table name for the default constructors, so a new row is built
// from the OBJ, FLD or DEP description. GetObjByTable raises when no object has that table, so the
// dereference never meets null, but the catalogue must already be loaded.
const TObj& catalogueObj(const char* ATable) {
  return *DB->ObjList->GetObjByTable(QString::fromLatin1(ATable));
}

}  // namespace

// ---------------------------------------------------------------- TFldList

TFld* TFldList::GetFldByField(const QString& AField) const {
  // Linear search returning the first match; unlike the TObjLinkList lookups, which return null, a
  // miss raises with the searched value.
  for (TFld* f : *this)
    if (f->Field() == AField) return f;
  RaiseExceptionPosFmt(
      QStringLiteral("TFldList.GetFldByField: В списке полей поле с именем \"%s\" не найдено."),
      {AField});
}

TFld* TFldList::GetFldById(int AFldId) const {
  for (TFld* f : *this)
    if (f->Id() == AFldId) return f;
  RaiseExceptionPosFmt(
      QStringLiteral("TFldList.GetFldById: В списке полей поле с кодом \"%d\" не найдено."),
      {AFldId});
}

TFld* TFldList::GetFldBySId(const QString& ASId) const {
  for (TFld* f : *this)
    if (f->SId() == ASId) return f;
  RaiseExceptionPosFmt(
      QStringLiteral(
          "TFldList.GetFldBySId: В списке полей поле с идентификатором \"%s\" не найдено."),
      {ASId});
}

// Each caption is followed by the separator, so captions "A" and "B" give "A>B>" and an empty list
// gives an empty string.
QString TFldList::TextPath() const {
  QString text;
  for (const TFld* f : *this) text += f->Capt() + QLatin1Char('>');
  return text;
}

// ---------------------------------------------------------------- TObjLinkList

TObjLink* TObjLinkList::GetByFld(const TFld* AFld) const {
  // Matches by pointer identity, not by field id; returns null when no link uses the field, so
  // callers check the result.
  for (TObjLink* l : *this)
    if (l->ChildFld() == AFld) return l;
  return nullptr;
}

// Links that have no child field yet are skipped rather than dereferenced.
TObjLink* TObjLinkList::GetByFldId(int AFldId) const {
  for (TObjLink* l : *this)
    if (l->ChildFld() && l->ChildFld()->Id() == AFldId) return l;
  return nullptr;
}

TObjLink* TObjLinkList::GetById(int AId) const {
  for (TObjLink* l : *this)
    if (l->Id() == AId) return l;
  return nullptr;
}

// The first link whose child field belongs to an object with that table; links lacking a child
// field or its owner are skipped.
TObjLink* TObjLinkList::GetByChiObjTable(const QString& AObjTable) const {
  for (TObjLink* l : *this)
    if (l->ChildFld() && l->ChildFld()->Obj() && l->ChildFld()->Obj()->Table() == AObjTable)
      return l;
  return nullptr;
}

TObjLink* TObjLinkList::GetBySId(const QString& ASId) const {
  for (TObjLink* l : *this)
    if (l->SId() == ASId) return l;
  return nullptr;
}

// Returns -1 when no link has the id, otherwise what Remove reports.
int TObjLinkList::RemoveById(int AId) {
  TObjLink* link = GetById(AId);
  return link ? Remove(link) : -1;
}

// ---------------------------------------------------------------- TFld

TFld::TFld() : FFormula(std::make_unique<TFormula>()) {
  TSObj::AddAllFld(catalogueObj("FLD"));
}

TFld::TFld(const fb::Statement& AIBSQL) : FFormula(std::make_unique<TFormula>()) {
  AddAllFld(AIBSQL);
}

TFld::~TFld() = default;

// Adds the columns of the executed statement, then three more that start null and are filled in
// memory, as SetFKObj writes OBJ_ID_V and SetFKRule writes FKRULE_ID_V.
void TFld::AddAllFld(const fb::Statement& AIBSQL) {
  TSObj::AddAllFld(AIBSQL);
  AddPair(QStringLiteral("FKRULE_ID_V"), Variant::Null());
  AddPair(QStringLiteral("OBJ_ID_V"), Variant::Null());
  AddPair(QStringLiteral("FLD_FRML_V"), Variant::Null());
}

// Each setter keeps the pointer and its id column in step; a null pointer stores a null id.
void TFld::SetObj(TObj* AObj) {
  FObj = AObj;
  Set(QStringLiteral("OBJ_ID"), AObj ? Variant(AObj->Id()) : Variant::Null());
}

// The stored type code is converted by the database's code table; SetFldType performs the reverse
// mapping.
TFldType TFld::FldType() const {
  return DB->CodeToFldType(Val(QStringLiteral("FLDTYPE_ID")));
}

void TFld::SetFldType(TFldType AValue) {
  Set(QStringLiteral("FLDTYPE_ID"), DB->FldTypeToCode(AValue));
}

void TFld::SetAgrObjLink(TObjLink* ALink) {
  FAgrObjLink = ALink;
  Set(QStringLiteral("DEP_ID_AGR"), ALink ? Variant(ALink->Id()) : Variant::Null());
}

void TFld::SetAgrFld(TFld* AFld) {
  FAgrFld = AFld;
  Set(QStringLiteral("FLD_ID_AGR"), AFld ? Variant(AFld->Id()) : Variant::Null());
}

void TFld::SetFKObj(TObj* AObj) {
  FFKObj = AObj;
  Set(QStringLiteral("OBJ_ID_V"), AObj ? Variant(AObj->Id()) : Variant::Null());
}

// FFKObj is set only by SetFldFKData, so before that step every field raises here, as does a
// virtual reference even after it.
TObj* TFld::PathObj(const char* AMethod) const {
  // Only a stored column can be joined on; an ordinary field or a virtual reference has none.
  if (!FFKObj || Virt())
    RaiseExceptionPosFmt(
        QStringLiteral("%s: Поле \"%s\" (%s) объекта \"%s\" в пути не является хранимой ссылкой."),
        {QString::fromLatin1(AMethod), Capt(), Field(), FObj ? FObj->Capt() : QString()});
  return FFKObj;
}

// Reads the rule that SetFldFKData copied from the field's link; null until that step has run.
TFKRule TFld::FKRule() const {
  return DB->CodeToFKRule(Val(QStringLiteral("FKRULE_ID_V")));
}

void TFld::SetFKRule(TFKRule AValue) {
  Set(QStringLiteral("FKRULE_ID_V"), DB->FKRuleToCode(AValue));
}

// ---------------------------------------------------------------- TObjLink

TObjLink::TObjLink() {
  TSObj::AddAllFld(catalogueObj("DEP"));
}

TObjLink::TObjLink(const fb::Statement& AIBSQL) {
  AddAllFld(AIBSQL);
}

// As for fields, the four extra columns start null after the statement's columns are added.
void TObjLink::AddAllFld(const fb::Statement& AIBSQL) {
  TSObj::AddAllFld(AIBSQL);
  AddPair(QStringLiteral("OBJ_ID_V"), Variant::Null());
  AddPair(QStringLiteral("FLD_FIELD_V"), Variant::Null());
  AddPair(QStringLiteral("FLD_CAPT_V"), Variant::Null());
  AddPair(QStringLiteral("FLD_NOTNULL_V"), Variant::Null());
}

void TObjLink::SetParentObj(TObj* AObj) {
  FParentObj = AObj;
  Set(QStringLiteral("OBJ_ID"), AObj ? Variant(AObj->Id()) : Variant::Null());
}

void TObjLink::SetChildFld(TFld* AFld) {
  FChildFld = AFld;
  Set(QStringLiteral("FLD_ID"), AFld ? Variant(AFld->Id()) : Variant::Null());
}

// A null rule is a catalogue fault: reading it as an integer raises "Variant is null".
TFKRule TObjLink::FKRule() const {
  // The integer column is wrapped back into a Variant so the database's shared code converter can
  // be used.
  return DB->CodeToFKRule(Variant(FKRuleId()));
}

void TObjLink::SetFKRule(TFKRule AValue) {
  Set(QStringLiteral("FKRULE_ID"), DB->FKRuleToCode(AValue));
}

// ---------------------------------------------------------------- TObj

TObj::TObj() : FTemplFldList(std::make_unique<TTemplFldList>()) {
  TSObj::AddAllFld(catalogueObj("OBJ"));
}

TObj::TObj(const fb::Statement& AIBSQL) : FTemplFldList(std::make_unique<TTemplFldList>()) {
  AddAllFld(AIBSQL);
}

TObj::~TObj() {
  // Links first: the parents' ChildLists own links that refer to these fields.
  ParentList.Clear();
  // ChildList owns its links, so clearing it destroys them before FldList destroys the fields it
  // owns.
  ChildList.Clear();
  FldList.Clear();
}

fb::Statement& TObj::IBSQLS() {
  // Created on first use and reused by each loader that is given no statement of its own.
  if (!FIBSQLS) FIBSQLS = DB->CreateIBSQLS();
  return *FIBSQLS;
}

fb::Statement& TObj::IBSQLS2() {
  if (!FIBSQLS2) FIBSQLS2 = DB->CreateIBSQLS();
  return *FIBSQLS2;
}

void TObj::FreeStatements() {
  FIBSQLS.reset();
  FIBSQLS2.reset();
}

// Reloading resets PKFld as well as the list, so an object whose new rows have no key field ends
// with PKFld null.
void TObj::LoadFields(fb::Statement* AIBSQL) {
  FldList.Clear();
  PKFld = nullptr;
  fb::Statement& sql = AIBSQL ? *AIBSQL : IBSQLS();
  // The SQL text is assigned only when it differs, so a statement already holding this query keeps
  // it as it is.
  if (sql.Sql() != QLatin1String("select *\nfrom FLD\nwhere OBJ_ID = :OBJ_ID"))
    sql.SetSql(QStringLiteral("select *\nfrom FLD\nwhere OBJ_ID = :OBJ_ID"));
  fb::CloseOnExit closer(sql);
  sql.SetParam(QStringLiteral("OBJ_ID"), Id());
  for (sql.ExecQuery(); !sql.Eof(); sql.Next()) {
    auto fld = std::make_unique<TFld>(sql);
    // The constructor made the columns from the statement; CopyDataFrom then fills them with the
    // current row.
    fld->CopyDataFrom(sql);
    AddLoadedFld(std::move(fld));
  }
}

// The owner is set before the type check; if several fields have the key type, the last one added
// becomes PKFld. The returned pointer stays owned by FldList.
TFld* TObj::AddLoadedFld(std::unique_ptr<TFld> AFld) {
  AFld->SetObj(this);
  if (AFld->FldType() == ftPK) PKFld = AFld.get();
  return FldList.Add(std::move(AFld));
}

// Removing first leaves no ParentList pointing at a link that ChildList.Clear is about to destroy.
void TObj::ClearChildLinks() {
  // The links leave their children's ParentLists with them.
  for (TObjLink* link : ChildList)
    if (link->ChildFld() && link->ChildFld()->Obj())
      link->ChildFld()->Obj()->ParentList.Remove(link);
  ChildList.Clear();
}

// AChildFld must be non-null and already attached to its object by AddLoadedFld, since its owner's
// ParentList is dereferenced. The link is owned by this object's ChildList and only referred to by
// the child's ParentList; for an object linked to itself both lists are its own.
TObjLink* TObj::AddLoadedLink(std::unique_ptr<TObjLink> ALink, TFld* AChildFld) {
  ALink->SetParentObj(this);
  ALink->SetChildFld(AChildFld);
  TObjLink* raw = ChildList.Add(std::move(ALink));
  AChildFld->Obj()->ParentList.Add(raw);
  return raw;
}

// The child field is looked up among all loaded objects because the child may be any object; an
// unknown FLD_ID raises, leaving the links read so far in place.
void TObj::LoadDepAgr(fb::Statement* AIBSQL) {
  ClearChildLinks();
  fb::Statement& sql = AIBSQL ? *AIBSQL : IBSQLS();
  if (sql.Sql() != QLatin1String("select D.*\nfrom DEP D\nwhere D.OBJ_ID = :OBJ_ID"))
    sql.SetSql(QStringLiteral("select D.*\nfrom DEP D\nwhere D.OBJ_ID = :OBJ_ID"));
  {
    fb::CloseOnExit closer(sql);
    sql.SetParam(QStringLiteral("OBJ_ID"), Id());
    for (sql.ExecQuery(); !sql.Eof(); sql.Next()) {
      auto link = std::make_unique<TObjLink>(sql);
      link->CopyDataFrom(sql);
      const int fldId = link->FldByField(QStringLiteral("FLD_ID")).AsInteger();
      AddLoadedLink(std::move(link), DB->ObjList->GetFldById(fldId));
    }
  }
  // Runs after the block has closed the statement and every child link of this object exists,
  // since aggregate fields refer to them.
  LinkAgrFields();
}

// Each field with DEP_ID_AGR must name one of this object's child links; the aggregated field is
// then found by FLD_ID_AGR among the fields of that link's child object. Example: DEP_ID_AGR 12
// and FLD_ID_AGR 40 bind link 12 and field 40 of the object link 12 leads to; a missing field
// raises from GetFldById.
void TObj::LinkAgrFields() {
  for (TFld* fld : FldList) {
    const Variant depId = fld->DepIdAgr();
    if (depId.isNull()) continue;
    TObjLink* link = ChildList.GetById(VarAsInt(depId));
    if (!link)
      RaiseExceptionPosFmt(
          QStringLiteral(
              "TObj.LoadDepAgr: Поле \"%s\" объекта \"%s\" суммирует по связи с кодом %d, "
              "которой нет среди подчиненных связей объекта."),
          {fld->Capt(), Capt(), depId});
    fld->SetAgrObjLink(link);
    fld->SetAgrFld(link->ChildFld()->Obj()->FldList.GetFldById(VarAsInt(fld->FldIdAgr())));
  }
}

// Needs every ParentList filled, so it runs only after the links of all objects are loaded. Each
// stored (non-virtual) reference field must have a parent link whose child field is that field;
// its parent object and rule are copied into the field's OBJ_ID_V and FKRULE_ID_V.
void TObj::SetFldFKData() {
  for (TFld* fld : FldList) {
    if (fld->FldType() != ftFK || fld->Virt()) continue;
    TObjLink* link = ParentList.GetByFld(fld);
    if (!link)
      RaiseExceptionPosFmt(
          QStringLiteral(
              "TObj.SetFldFKData: У ссылочного поля \"%s\" (%s) объекта \"%s\" нет связи."),
          {fld->Capt(), fld->Field(), Capt()});
    fld->SetFKObj(link->ParentObj());
    fld->SetFKRule(link->FKRule());
  }
}

int TObj::GetNewId() {
  if (!PKFld)
    RaiseExceptionPosFmt(QStringLiteral("TObj.GetNewId: У объекта \"%s\" нет ключевого поля."),
                         {Capt()});
  // The new key comes from the generator chosen by the key field's name.
  return DB->GetGenId(PKFld->Field());
}

TFld* TObj::GetFldByField(const QString& AField) const {
  // The list's own error is caught and replaced by one naming the object; the two lookups below do
  // the same.
  try {
    return FldList.GetFldByField(AField);
  } catch (const ExceptionPos&) {
    RaiseExceptionPosFmt(
        QStringLiteral("TObj.GetFldByField: В объекте \"%s\" поле с именем \"%s\" не найдено."),
        {Capt(), AField});
  }
}

TFld* TObj::GetFldById(int AFldId) const {
  try {
    return FldList.GetFldById(AFldId);
  } catch (const ExceptionPos&) {
    RaiseExceptionPosFmt(
        QStringLiteral("TObj.GetFldById: В объекте \"%s\" поле с кодом \"%d\" не найдено."),
        {Capt(), AFldId});
  }
}

TFld* TObj::GetFldBySId(const QString& ASId) const {
  try {
    return FldList.GetFldBySId(ASId);
  } catch (const ExceptionPos&) {
    RaiseExceptionPosFmt(
        QStringLiteral(
            "TObj.GetFldBySId: В объекте \"%s\" поле с идентификатором \"%s\" не найдено."),
        {Capt(), ASId});
  }
}

TObjLink* TObj::GetObjTreeLink() const {
  // The first parent link whose parent object is a hierarchy; raises rather than returning null
  // when there is none.
  for (TObjLink* link : ParentList)
    if (link->ParentObj()->Tree()) return link;
  RaiseExceptionPosFmt(
      QStringLiteral("TObj.GetObjTreeLink: У объекта \"%s\" связь с иерархией не найдена."),
      {Capt()});
}

// ---------------------------------------------------------------- access

void TObj::CreateUOA() {
  // Must run before ReadAcc and CanAcc (and so CanAccRow), which dereference FUOA without a check.
  FUOA = std::make_unique<TUOA>();
}

void TObj::ReadAcc() {
  // Reloads the settings for the current user and this object each time it is called.
  FUOA->Load(DB->CurrentUserId, Id());
}

// The first field flagged as access field; null means the object's rows carry no owner.
TFld* TObj::GetAccFld() const {
  for (TFld* f : FldList)
    if (f->Acc()) return f;
  return nullptr;
}

// The level is picked in order: with no access field or no owner, the no-owner level; an owner
// level other than aDetail applies to every record; under aDetail the record's user level when
// AUsr is assigned, else its group level. The request passes when it does not exceed that level,
// so under aDetail with AUsr unassigned, AGrp alone decides.
bool TObj::CanAcc(const Variant& AOwn, const Variant& AGrp, const Variant& AUsr, TAcc AAcc) const {
  TAcc level;
  if (!GetAccFld() || AOwn.isNull() || AOwn.isEmpty())
    level = FUOA->NoOwn();
  else if (FUOA->Own() != aDetail)
    level = FUOA->Own();
  else if (AUsr.isAssigned())
    level = DB->CodeToAcc(AUsr);
  else
    level = DB->CodeToAcc(AGrp);
  return AAcc <= level;
}

// A detail link marked main returns at once; otherwise only a single detail link is used. Example:
// unmarked A and main B give B; unmarked A and C give null, as does having none.
TObjLink* TObj::GetMainDetLink() const {
  TObjLink* only = nullptr;
  int details = 0;
  for (TObjLink* link : ParentList) {
    if (!link->Det()) continue;
    if (link->MainDep()) return link;
    only = link;
    ++details;
  }
  return details == 1 ? only : nullptr;
}

// Example: if this object's main detail link via field F leads to P with an access field, APath
// becomes [F] and P is returned; if P has none and its link via G leads to Q with one, APath is
// [F, G] and Q is returned. A catalogue parent, or a link lacking parent or field, stops the walk
// with null.
TObj* TObj::GetAccParent(TFldList* APath) const {
  if (APath) APath->Clear();
  if (Meta() || GetAccFld()) return nullptr;
  TObjLink* link = GetMainDetLink();
  // A catalogue may link its objects in a ring; no chain is longer than the object list.
  for (int steps = 0; link && steps < DB->ObjList->Count(); ++steps) {
    TObj* parent = link->ParentObj();
    if (!parent || !link->ChildFld() || parent->Meta()) break;
    if (APath) APath->Add(link->ChildFld());
    if (parent->GetAccFld()) return parent;
    link = parent->GetMainDetLink();
  }
  // A failed walk leaves APath empty, never a partial path.
  if (APath) APath->Clear();
  return nullptr;
}

bool TObj::CanAccRow(const TAccValues& AValues, TAcc AAcc) const {
  // The parent's record values come from the row's Parent fields; the parent's own FUOA must exist
  // as well.
  if (TObj* parent = GetAccParent()) {
    // Listing needs the parent record listed; anything more needs it open.
    const TAcc needed = std::min(AAcc, aReadCard);
    if (!parent->CanAcc(AValues.ParentOwn, AValues.ParentGrp, AValues.ParentUsr, needed))
      return false;
  }
  return CanAcc(AValues.Own, AValues.Grp, AValues.Usr, AAcc);
}

bool TFld::Secret() const {
  // Both the field name and its object's table must match; a field not attached to an object is
  // never secret.
  return FObj && Field() == QLatin1String("USR_PAS") && FObj->Table() == QLatin1String("USR");
}

bool TObj::CanAccMeta(TAcc AAcc) const {
  static const QStringList kKeptByEveryUser = {QStringLiteral("ST"), QStringLiteral("STROWPT"),
                                               QStringLiteral("STCOLPT"),
                                               QStringLiteral("STDATPT")};
  // Reads up to aReadCard, the listed tables and administrators pass without the loop below.
  if (AAcc <= aReadCard || kKeptByEveryUser.contains(Table()) || DB->IsAdmin()) return true;
  // The groups of a hierarchy are kept by whoever may edit the hierarchy of an object filed in
  // it, as the group tree of its data window lets them.
  for (const auto& obj : *DB->ObjList) {
    // Only non-catalogue objects filed in a hierarchy count; GetObjTreeLink raises for one that
    // has no hierarchy link.
    if (!obj->HasTree() || obj->Meta()) continue;
    TObjLink* link = obj->GetObjTreeLink();
    if (!link || link->ParentObj() != this) continue;
    // Reloads that object's settings for the current user, one load per matching object on each
    // call; its FUOA must already exist.
    obj->ReadAcc();
    if (obj->UOA()->Tree()) return true;
  }
  return false;
}

void TObj::CheckAdd() const {
  // Catalogue objects need full catalogue access, others the user's AddNew setting; failing either
  // raises with the object's caption.
  if (Meta() ? !CanAccMeta(aFull) : !FUOA->AddNew())
    RaiseExceptionPosFmt(QStringLiteral("У вас нет доступа добавлять записи в объект \"%s\"."),
                         {Capt()});
}
