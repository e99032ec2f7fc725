/*
 * Record editors for the catalogue tables of users, objects, fields, links, cards and layouts.
 * Each overrides hooks of TAtr and calls the base first, then adjusts named attributes. The
 * RecalcDependants overrides run as attributes change, and each value they set goes through
 * SetValue, so one edit can cascade into further recalculations. After inserting a new card or
 * layout, Post uses a second, generic editor to insert its root tree row on the same write
 * transaction.
 */
#include "records/atrspecial.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <algorithm>

#include "db/fbclient.h"
#include "db/password.h"
#include "db/tdb.h"
#include "db/uihooks.h"
#include "db/utils.h"
#include "meta/formula.h"
#include "meta/obj.h"

namespace {

TObj* ObjById(const Variant& AId) {
  return DB->ObjList->GetObjById(VarAsInt(AId));
}

// A record editor on a catalogue table, for the rows a new definition starts with.
std::unique_ptr<TAtr> EditorOn(const char* ATable) {
  // A plain TAtr, so the row gets the generic defaults, checks and insert.
  auto atr = std::make_unique<TAtr>();
  atr->SetObj(DB->ObjList->GetObjByTable(QString::fromLatin1(ATable)));
  return atr;
}

bool OneOf(TFldType AType, std::initializer_list<TFldType> ATypes) {
  return std::find(ATypes.begin(), ATypes.end(), AType) != ATypes.end();
}

// A name typed by the developer is kept in upper case; none gives APrefix and the new key.
void NameForNew(TAtrItem& AName, const TAtrItem& AKey, const char* APrefix) {
  // A name "abc" is stored as "ABC"; with no name and key 17, the object gets "TBL17" and the
  // field "FLD17".
  if (!AName.Value().isNull())
    AName.SetValue(AName.AsString().toUpper());
  else
    AName.SetValue(QString::fromLatin1(APrefix) + QString::number(AKey.AsInteger()));
}

}  // namespace

// ---------------------------------------------------------------- TAtrUsr

void TAtrUsr::SetParam(TAtrItem* AAtrItem) {
  // The digest the login checks, never the password itself.
  if (AAtrItem->Fld->Field() == QLatin1String("USR_PAS"))
    WriteStatement().SetParam(QStringLiteral("USR_PAS"), PasswordDigest(AAtrItem->AsString()));
  else
    TAtr::SetParam(AAtrItem);
}

// ---------------------------------------------------------------- TAtrObj

std::unique_ptr<TAtrItem> TAtrObj::NewAtrItem(TFld* AFld) {
  // The template attribute gets its own type, which carries the object's template field list.
  if (AFld->Field() == QLatin1String("OBJ_TEMPL")) return std::make_unique<TAtrItemObjTempl>();
  return TAtr::NewAtrItem(AFld);
}

TAtrItemObjTempl& TAtrObj::TemplItem() const {
  // The cast holds because NewAtrItem built this attribute as a TAtrItemObjTempl.
  return static_cast<TAtrItemObjTempl&>(Item(QStringLiteral("OBJ_TEMPL")));
}

void TAtrObj::RecalcDependants(TAtrItem* AAtrItem) {
  TAtr::RecalcDependants(AAtrItem);
  // Only reference books can have a hierarchy.
  if (AAtrItem->Fld->Field() == QLatin1String("OBJ_REF") && AAtrItem->Value() == Variant(false))
    Item(QStringLiteral("OBJ_HASTREE")).SetValue(false);
}

void TAtrObj::SetNewId() {
  TAtr::SetNewId();
  // Runs after the base assigns the key, so the default name uses the new key.
  NameForNew(Item(QStringLiteral("OBJ_TABLE")), Item(QStringLiteral("OBJ_ID")), "TBL");
}

void TAtrObj::SetRecId(int AId) {
  TAtr::SetRecId(AId);
  // The template list comes from the object's metadata, not from the loaded row.
  TemplItem().TemplFldList.Assign(DB->ObjList->GetObjById(AId)->TemplFldList());
}

bool TAtrObj::Modified() const {
  // Edits to the template list count as changes, though no column of the row holds them.
  return TAtr::Modified() || TemplItem().TemplFldList.Modified;
}

// ---------------------------------------------------------------- TAtrFld

void TAtrFld::SetNewId() {
  TAtr::SetNewId();
  NameForNew(Item(QStringLiteral("FLD_FIELD")), Item(QStringLiteral("FLD_ID")), "FLD");
}

void TAtrFld::CheckInsert() {
  TAtr::CheckInsert();
  TAtrItem& agrFld = Item(QStringLiteral("FLD_ID_AGR"));
  // A sum over a link without the summed field is refused, and the card focuses the field
  // attribute.
  if (!Item(QStringLiteral("DEP_ID_AGR")).Value().isNull() && agrFld.Value().isNull())
    throw ECheckFldException::CreateAtrItem(QStringLiteral("Суммирующее поле не указано."),
                                            &agrFld);
}

void TAtrFld::SetRecId(int AId) {
  TAtr::SetRecId(AId);
  const TFld* fld = DB->ObjList->GetFldById(AId);
  TAtrItem& formula = Item(QStringLiteral("FLD_FRML_V"));
  // The formula and the reference attributes are filled from the field's metadata through
  // InitValue, so loading counts as no change.
  formula.Formula->Assign(fld->Formula());
  formula.InitValue(formula.Formula->Text(), false);
  // Only a stored reference field has a target object and a rule; every other field shows null for
  // both.
  const bool reference = fld->FldType() == ftFK && !fld->Virt();
  Item(QStringLiteral("OBJ_ID_V"))
      .InitValue(reference && fld->FKObj() ? Variant(fld->FKObj()->Id()) : Variant::Null(), false);
  Item(QStringLiteral("FKRULE_ID_V"))
      .InitValue(reference ? fld->FKRuleId() : Variant::Null(), false);
}

void TAtrFld::RecalcDependants(TAtrItem* AAtrItem) {
  TAtr::RecalcDependants(AAtrItem);
  // Each set goes through SetValue and so back into RecalcDependants for that attribute: clearing
  // DEP_ID_AGR here, for example, also clears FLD_ID_AGR and sets both read-only flags to false.
  const QString field = AAtrItem->Fld->Field();
  auto set = [&](const char* AField, const Variant& AValue) {
    Item(QString::fromLatin1(AField)).SetValue(AValue);
  };
  auto clearFormula = [&] {
    TAtrItem& formula = Item(QStringLiteral("FLD_FRML_V"));
    formula.Formula->Clear();
    formula.SetValue(QString());
  };

  if (field == QLatin1String("FLDTYPE_ID")) {
    const TFldType type = DB->CodeToFldType(AAtrItem->Value());
    // A type other than a reference drops the target object and the rule. Then, by type, the sum
    // link, size, formula, not-null and default-zero attributes are reset.
    if (type != ftFK) {
      set("OBJ_ID_V", Variant::Null());
      set("FKRULE_ID_V", Variant::Null());
      const TAtrItem& obj = Item(QStringLiteral("OBJ_ID"));
      // In developer mode, a new non-key field with no name gets the owning object's table and an
      // underscore as its prefix: table DEAL gives "DEAL_".
      if (DevMode && type != ftPK && Item(QStringLiteral("FLD_FIELD")).Value().isNull() &&
          !obj.Value().isNull())
        set("FLD_FIELD", ObjById(obj.Value())->Table() + QLatin1Char('_'));
    }
    // Only integer and fixed-point fields can sum a detail.
    if (!OneOf(type, {ftInt, ftNum182, ftNum183, ftNum184})) set("DEP_ID_AGR", Variant::Null());
    // Text and template fields need a size.
    set("FLD_SIZE", OneOf(type, {ftString, ftObjTempl}) ? Variant::Null() : Variant(0));
    // Keys, formula and template fields carry no formula.
    if (!OneOf(type, {ftString, ftFK, ftInt, ftBoolean, ftNum182, ftNum183, ftNum184, ftDate}))
      clearFormula();
    set("FLD_NOTNULL", OneOf(type, {ftPK, ftInt, ftBoolean, ftNum182, ftNum183, ftNum184}));
    set("FLD_DEF0", OneOf(type, {ftInt, ftBoolean, ftNum182, ftNum183, ftNum184}));
  } else if (field == QLatin1String("OBJ_ID_V")) {
    if (!AAtrItem->Value().isNull()) {
      // Picking a target object sets the caption and, in developer mode, the name after the
      // target's key field. The rule is "no action" for a reference book and "set null" otherwise.
      const TObj* obj = ObjById(AAtrItem->Value());
      set("FLD_CAPT", obj->Capt());
      if (DevMode) set("FLD_FIELD", obj->PKFld->Field());
      set("FKRULE_ID_V", DB->FKRuleToCode(obj->Ref() ? fkNoAction : fkSetNull));
      // Only a reference to the users can name a record's owner.
      if (obj->Table() != QLatin1String("USR")) set("FLD_ACC", false);
    } else {
      set("FKRULE_ID_V", Variant::Null());
      // Clearing the target also clears the name filled in from it in developer mode.
      if (DevMode) set("FLD_FIELD", Variant::Null());
      set("FLD_ACC", false);
    }
  } else if (field == QLatin1String("DEP_ID_AGR")) {
    set("FLD_ID_AGR", Variant::Null());
    // A field that sums a detail loses any formula and is read-only on add and edit.
    const bool aggregate = !AAtrItem->Value().isNull();
    if (aggregate) clearFormula();
    set("FLD_ROADDACC", aggregate);
    set("FLD_ROEDTACC", aggregate);
  } else if (field == QLatin1String("FLD_ID_AGR")) {
    if (!AAtrItem->Value().isNull()) {
      // The caption is taken from the summed field on the child object of the link chosen in
      // DEP_ID_AGR.
      const TObjLink* link =
          DB->ObjList->GetObjLinkById(VarAsInt(Item(QStringLiteral("DEP_ID_AGR")).Value()));
      set("FLD_CAPT", link->ChildFld()->Obj()->GetFldById(AAtrItem->AsInteger())->Capt());
    }
  } else if (field == QLatin1String("FLD_FRML_V")) {
    set("FLD_HASFRML", bool(AAtrItem->Formula->FormulaTreeRoot));
  }
}

// ---------------------------------------------------------------- TAtrDep

void TAtrDep::SetDefaultValues(TObjLink* AObjLink, const Variant& AParentId) {
  TAtr::SetDefaultValues(AObjLink, AParentId);
  // Defaults that depend on the parent apply only when the link is created under a parent object,
  // whose id AParentId is.
  if (!AObjLink) return;
  const TObj* parent = ObjById(AParentId);
  Item(QStringLiteral("FLD_CAPT_V")).InitValue(parent->Capt(), false);
  if (DevMode) Item(QStringLiteral("FLD_FIELD_V")).InitValue(parent->PKFld->Field(), false);
  // The rule and the flags are marked for insert, so they are written even if never edited; the
  // displayed attributes are not.
  Item(QStringLiteral("FKRULE_ID")).InitValue(DB->FKRuleToCode(fkCascade), true);
  Item(QStringLiteral("DEP_DET")).InitValue(true, true);
  Item(QStringLiteral("DEP_MAIN")).InitValue(true, true);
}

void TAtrDep::SetRecId(int AId) {
  TAtr::SetRecId(AId);
  // The displayed attributes come from the link's metadata: the child field's object, name,
  // caption and not-null flag, and the parent object.
  const TObjLink* link = DB->ObjList->GetObjLinkById(AId);
  const TFld* child = link->ChildFld();
  Item(QStringLiteral("OBJ_ID_V")).InitValue(child->Obj()->Id(), false);
  Item(QStringLiteral("FLD_FIELD_V")).InitValue(child->Field(), false);
  Item(QStringLiteral("FLD_CAPT_V")).InitValue(child->Capt(), false);
  Item(QStringLiteral("FLD_NOTNULL_V")).InitValue(child->NotNull(), false);
  Item(QStringLiteral("OBJ_ID")).InitValue(link->ParentObj()->Id(), false);
}

// ---------------------------------------------------------------- TAtrCard

void TAtrCard::SetDefaultValues(TObjLink* AObjLink, const Variant& AParentId) {
  TAtr::SetDefaultValues(AObjLink, AParentId);
  // The width is 240 plus 8 times a number from 0 to 10, so 240 to 320 in steps of 8, seeded from
  // the clock.
  QRandomGenerator random(static_cast<quint32>(QDateTime::currentMSecsSinceEpoch()));
  Item(QStringLiteral("CARD_WIDTH")).InitValue(240 + 8 * int(random.bounded(11)), true);
  Item(QStringLiteral("CARD_HEIGHTATR")).InitValue(200, true);
  Item(QStringLiteral("CARD_HEIGHTDET")).InitValue(200, true);
}

void TAtrCard::Post() {
  TAtr::Post();
  // Only a card just inserted gets a root; an update adds none.
  if (!New) return;
  // Every card has its root control; it goes in the caller's transaction with the card.
  auto root = EditorOn("CTRLTREE");
  root->SetDefaultValues();
  // The card's key was assigned during its insert, so the root row can name it.
  root->GetByField(QStringLiteral("CARD_ID"))->SetValue(Item(QStringLiteral("CARD_ID")).Value());
  root->GetByField(QStringLiteral("CTRLTRTP_ID"))->SetValue(DB->CtrlTreeTypeToCode(ctRoot));
  // A left bound of 1 and a right bound of 2 describe a tree holding only the root.
  root->GetByField(QStringLiteral("CTRLTREE_LFT"))->SetValue(1);
  root->GetByField(QStringLiteral("CTRLTREE_RGT"))->SetValue(2);
  root->Post();
}

// ---------------------------------------------------------------- TAtrTbl

void TAtrTbl::Post() {
  TAtr::Post();
  if (!New) return;
  // Every layout starts with the key of the object it lists as its root column.
  const Variant objId = Item(QStringLiteral("OBJ_ID")).Value();
  // A layout of an object lists that object; otherwise it lists the child object of the link in
  // DEP_ID.
  const TObj* listed =
      !objId.isNull()
          ? ObjById(objId)
          : DB->ObjList->GetObjLinkById(VarAsInt(Item(QStringLiteral("DEP_ID")).Value()))
                ->ChildFld()
                ->Obj();
  auto root = EditorOn("TBLTREE");
  root->SetDefaultValues();
  root->GetByField(QStringLiteral("TBL_ID"))->SetValue(Item(QStringLiteral("TBL_ID")).Value());
  // The root column is the key field of the listed object.
  root->GetByField(QStringLiteral("FLD_ID"))->SetValue(listed->PKFld->Id());
  root->GetByField(QStringLiteral("TBLTREE_LFT"))->SetValue(1);
  root->GetByField(QStringLiteral("TBLTREE_RGT"))->SetValue(2);
  root->Post();
}
