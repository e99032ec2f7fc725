/*
 * The field and link cards: the field panel swaps in its own pickers for the aggregate link, the
 * summed field and the formula, remembers the controls of its key columns and switches what may be
 * edited as the chosen type, aggregate link and reference target change. CreateWinCtrlTree hooks
 * the remembered controls' OnChange to FldTypeChange, AgrLinkChange or RefreshAcc. SetRecId locks
 * the schema-bound columns of an existing field, and InitDefaultValues runs the same refreshes for
 * a new one. FCurrentObj is shared state that SetCurrentObj passes on to the formula editor and
 * the link picker. On OK both cards save through PostFld or PostDep, and a failed field check
 * focuses the control of its value.
 */
#include "config/wincardfld.h"

#include <initializer_list>

#include "config/winformula.h"
#include "db/errors.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "layouts/card.h"
#include "meta/obj.h"
#include "meta/objlist.h"
#include "records/atritem.h"
#include "records/atrspecial.h"
#include "records/fldconfig.h"
#include "sql/filter.h"
#include "ui/tblmodel.h"
#include "ui/windata.h"
#include "ui/winselval.h"
#include "ui/wintbl.h"

namespace {

// A linear scan of a short list; an empty list gives false.
bool OneOf(TFldType AType, std::initializer_list<TFldType> ATypes) {
  for (TFldType t : ATypes)
    if (t == AType) return true;
  return false;
}

// The types a formula may compute: ftFK passes, while ftPK and ftNone are not listed and fail.
bool FormulaCapable(TFldType AType) {
  return OneOf(AType, {ftString, ftFK, ftInt, ftBoolean, ftNum182, ftNum183, ftNum184, ftDate});
}
// Only the integer and the three numeric types can be summed.
bool AggregateCapable(TFldType AType) {
  return OneOf(AType, {ftInt, ftNum182, ftNum183, ftNum184});
}
// Only string and template fields carry a size.
bool Sized(TFldType AType) {
  return OneOf(AType, {ftString, ftObjTempl});
}

// A control with no field never matches; the column name must match exactly, case included.
bool IsField(const TCtrlTree* ACtrlTree, const char* AField) {
  return ACtrlTree->Fld() && ACtrlTree->Fld()->Field() == QLatin1String(AField);
}

// A missing catalogue object raises instead of returning null, so callers assign the result
// directly.
TObj* CatalogueObj(const char* ATable) {
  TObj* obj = DB->ObjList->GetObjByTable(QString::fromLatin1(ATable));
  if (!obj)
    RaiseExceptionPosFmt(QStringLiteral("TWinAtrFld: Не найден объект таблицы \"%s\"."),
                         {QString::fromLatin1(ATable)});
  return obj;
}

// The stored filter of the picker's grid, loaded with its layout.
TFilter& PickerFilter(TWinSelVal* ADialog, const QString& ASId, const char* AMethod) {
  // Walks from the dialog through its data window and grid to the model's filter list; with no
  // dialog, or a filter without a root condition, it raises.
  TFilter* filter =
      ADialog ? ADialog->WinData->WinTbl->Model->FilterList().GetBySId(ASId) : nullptr;
  if (!filter || !filter->RootFilterTree)
    RaiseExceptionPosFmt(QStringLiteral("%s: Фильтр \"%s\" не найден."),
                         {QString::fromLatin1(AMethod), ASId});
  return *filter;
}

// Raises with the method, the filter and the condition named when the condition is not in the
// filter.
TFilterTree& FilterNode(TFilter& AFilter, const char* ASId, const char* AMethod) {
  TFilterTree* node = AFilter.GetFilterTreeBySId(QString::fromLatin1(ASId));
  if (!node)
    RaiseExceptionPosFmt(QStringLiteral("%s: В фильтре \"%s\" нет условия \"%s\"."),
                         {QString::fromLatin1(AMethod), AFilter.SId(), QString::fromLatin1(ASId)});
  return *node;
}

// A check of a value the card shows points at its control.
template <class TPost>
void PostFocusingChecks(TWinAtr& AWinAtr, TPost APost) {
  // Only ECheckFldException is caught. A check with no AtrItem, or whose field has no control on
  // the card, is rethrown unchanged.
  try {
    APost();
  } catch (ECheckFldException& e) {
    if (TWinCtrlTree* w = AWinAtr.GetWinCtrlTreeByFld(e.AtrItem ? e.AtrItem->Fld : nullptr)) {
      w->SetFocus();
      // The exception is caught by reference and the bare throw rethrows the same object, so the
      // attached widget travels with it.
      e.SetParent(w->WinControl);
    }
    throw;
  }
}

}  // namespace

// ---------------------------------------------------------------- pickers

void TWinCtrlTreeDepChild::PrepareSelVal() {
  // Raises until the panel has named the object (SetCurrentObj); the picker then offers only that
  // object's links.
  CheckVarAssigned(ObjId);
  PickerFilter(WinSelVal, QStringLiteral("AgrLink"), "TWinCtrlTreeDepChild.PrepareSelVal")
      .RootFilterTree->SetValue(ObjId);
}

void TWinCtrlTreeFldSum::PrepareSelVal() {
  // FldTypeId is set by FldTypeChange for a new field and by SetRecId for an existing one.
  CheckVarAssigned(ObjId);
  CheckVarAssigned(FldTypeId);
  const char* method = "TWinCtrlTreeFldSum.PrepareSelVal";
  TFilter& filter = PickerFilter(WinSelVal, QStringLiteral("AgrFld"), method);
  FilterNode(filter, "Obj", method).SetValue(ObjId);
  FilterNode(filter, "Type", method).SetValue(FldTypeId);
}

// ---------------------------------------------------------------- TWinAtrFld

std::unique_ptr<TWinCtrlTree> TWinAtrFld::CreateWinCtrlTree(QObject* AOwner, QWidget* AParent,
                                                            TCtrlTree* ACtrlTree) {
  // The three special columns get their own picker classes. The kept raw pointers do not own the
  // controls; they stay valid only as long as the returned owner does.
  if (IsField(ACtrlTree, "DEP_ID_AGR")) {
    auto control = std::make_unique<TWinCtrlTreeDepChild>(AOwner, AParent, ACtrlTree);
    WinCtrlTreeAgrLink = control.get();
    WinCtrlTreeAgrLink->OnChange = [this](TWinCtrlTree*) { AgrLinkChange(); };
    return control;
  }
  if (IsField(ACtrlTree, "FLD_ID_AGR")) {
    auto control = std::make_unique<TWinCtrlTreeFldSum>(AOwner, AParent, ACtrlTree);
    WinCtrlTreeAgrField = control.get();
    return control;
  }
  // A formula column gets the formula editor only when the layout marks it ctFormula; otherwise it
  // falls through to the base control.
  if (IsField(ACtrlTree, "FLD_FRML_V") && ACtrlTree->CtrlTreeType() == ctFormula) {
    auto control = std::make_unique<TWinCtrlTreeFormula>(AOwner, AParent, ACtrlTree);
    WinCtrlTreeFormula = control.get();
    // Takes the object known at creation; later changes arrive through SetCurrentObj.
    WinCtrlTreeFormula->Obj = FCurrentObj;
    return control;
  }
  auto control = TWinAtr::CreateWinCtrlTree(AOwner, AParent, ACtrlTree);
  if (IsField(ACtrlTree, "FLDTYPE_ID")) {
    WinCtrlTreeFldType = control.get();
    WinCtrlTreeFldType->OnChange = [this](TWinCtrlTree*) { FldTypeChange(); };
  } else if (IsField(ACtrlTree, "FLD_SIZE")) {
    WinCtrlTreeFldSize = control.get();
  } else if (IsField(ACtrlTree, "FKRULE_ID_V")) {
    // If the base built some other kind of control, the cast yields null and no catalogue object
    // is looked up.
    WinCtrlTreeFKRule = dynamic_cast<TWinCtrlTreeObj*>(control.get());
    if (WinCtrlTreeFKRule) WinCtrlTreeFKRule->Obj = CatalogueObj("FKRULE");
  } else if (IsField(ACtrlTree, "OBJ_ID_V")) {
    WinCtrlTreeObj = dynamic_cast<TWinCtrlTreeObj*>(control.get());
    if (WinCtrlTreeObj) {
      WinCtrlTreeObj->Obj = CatalogueObj("OBJ");
      WinCtrlTreeObj->OnChange = [this](TWinCtrlTree*) { RefreshAcc(); };
    }
  } else if (IsField(ACtrlTree, "OBJ_ID")) {
    // A field added outside an object's page names its object on the card.
    control->OnChange = [this](TWinCtrlTree* AControl) {
      // Only a new record follows OBJ_ID; an existing field's object is locked by SetRecId.
      if (!Atr || !Atr->New) return;
      const Variant id = AControl->Value();
      // Clearing OBJ_ID clears the current object, so a still chosen aggregate link is then not
      // found and AgrLinkChange raises.
      SetCurrentObj(id.isAssigned() ? DB->ObjList->GetObjById(VarAsInt(id)) : nullptr);
      AgrLinkChange();
    };
  }
  return control;
}

std::unique_ptr<TAtr> TWinAtrFld::CreateAtr() {
  return std::make_unique<TAtrFld>();
}

TWinCtrlTree* TWinAtrFld::Control(const char* AField) const {
  return GetWinCtrlTreeByField(QString::fromLatin1(AField));
}

void TWinAtrFld::SetReadOnly(TWinCtrlTree* AControl, bool AReadOnly) {
  if (!AControl) return;
  // For example, an FK type on an existing field asks to unlock OBJ_ID_V; nothing happens, so the
  // lock from SetRecId stays.
  if (Atr->New || AReadOnly) AControl->SetReadOnly(AReadOnly);
}

TFldType TWinAtrFld::ChosenType() const {
  const Variant type = Atr->GetByField(QStringLiteral("FLDTYPE_ID"))->Value();
  // An unassigned type gives ftNone, which no capability list holds, so a new card starts with
  // size, formula, sums and reference target locked.
  return type.isAssigned() ? DB->CodeToFldType(type) : ftNone;
}

void TWinAtrFld::SetCurrentObj(TObj* AObj) {
  FCurrentObj = AObj;
  if (WinCtrlTreeFormula) WinCtrlTreeFormula->Obj = AObj;
  // A null object leaves the link picker's ObjId unassigned, so opening that picker raises.
  if (WinCtrlTreeAgrLink) WinCtrlTreeAgrLink->ObjId = AObj ? Variant(AObj->Id()) : Variant();
}

void TWinAtrFld::InitDefaultValues(TObjLink* AObjLink, const Variant& AParentId) {
  // The base fills the defaults first; the refreshes below read them.
  TWinAtr::InitDefaultValues(AObjLink, AParentId);
  SetCurrentObj(AParentId.isAssigned() ? DB->ObjList->GetObjById(VarAsInt(AParentId)) : nullptr);
  // The card starts with what its (still unchosen) type allows.
  FldTypeChange();
  // FldTypeChange runs first; AgrLinkChange then locks the formula again when a link is already
  // set.
  AgrLinkChange();
  RefreshAcc();
}

void TWinAtrFld::SetRecId(int AValue) {
  TWinAtr::SetRecId(AValue);
  const TFld* fld = DB->ObjList->GetFldById(AValue);
  SetCurrentObj(fld->Obj());
  // What the schema holds of the field is shown, not changed: its object, column, type,
  // default, target and sums (its size may grow, its column become required or optional, its
  // delete rule change).
  for (const char* field :
       {"OBJ_ID", "FLD_FIELD", "FLDTYPE_ID", "OBJ_ID_V", "DEP_ID_AGR", "FLD_ID_AGR", "FLD_DEF0"})
    SetReadOnly(Control(field), true);
  // A key column is always required.
  if (fld->FldType() == ftPK) SetReadOnly(Control("FLD_NOTNULL"), true);
  if (fld->FldType() == ftFK) SetReadOnly(Control("FLD_VIRT"), true);
  // For example, an ftString field keeps its size editable, while an ftInt field's size locks.
  SetReadOnly(WinCtrlTreeFldSize, !Sized(fld->FldType()));
  // The delete rule stays editable only for a stored (non-virtual) reference.
  SetReadOnly(WinCtrlTreeFKRule, fld->FldType() != ftFK || fld->Virt());
  // An aggregate field, or a type outside the formula list, gets no formula.
  SetReadOnly(WinCtrlTreeFormula, !FormulaCapable(fld->FldType()) || fld->AgrObjLink());
  // The summed-field picker keeps its list to fields of this type.
  if (WinCtrlTreeAgrField) WinCtrlTreeAgrField->FldTypeId = fld->FldTypeId();
  RefreshAcc();
}

void TWinAtrFld::RefreshAcc() {
  TWinCtrlTree* acc = Control("FLD_ACC");
  if (!acc) return;
  const Variant id = Atr->GetByField(QStringLiteral("OBJ_ID_V"))->Value();
  const TObj* target = id.isAssigned() ? DB->ObjList->GetObjById(VarAsInt(id)) : nullptr;
  // An unassigned or unknown target locks the flag, and so does any table other than USR.
  SetReadOnly(acc, !target || target->Table() != QLatin1String("USR"));
}

void TWinAtrFld::FldTypeChange() {
  const TFldType type = ChosenType();
  // The reference target and its delete rule apply only to ftFK.
  SetReadOnly(WinCtrlTreeObj, type != ftFK);
  SetReadOnly(WinCtrlTreeFKRule, type != ftFK);
  SetReadOnly(WinCtrlTreeAgrLink, !AggregateCapable(type));
  SetReadOnly(WinCtrlTreeFldSize, !Sized(type));
  // A summing field computes nothing else.
  SetReadOnly(
      WinCtrlTreeFormula,
      !FormulaCapable(type) || Atr->GetByField(QStringLiteral("DEP_ID_AGR"))->Value().isAssigned());
  if (WinCtrlTreeAgrField)
    WinCtrlTreeAgrField->FldTypeId = Atr->GetByField(QStringLiteral("FLDTYPE_ID"))->Value();
}

void TWinAtrFld::AgrLinkChange() {
  const Variant link = Atr->GetByField(QStringLiteral("DEP_ID_AGR"))->Value();
  SetReadOnly(WinCtrlTreeAgrField, !link.isAssigned());
  // With no link the summed-field picker loses its object and the formula returns to what the type
  // allows.
  if (!link.isAssigned()) {
    if (WinCtrlTreeAgrField) WinCtrlTreeAgrField->ObjId = Variant();
    SetReadOnly(WinCtrlTreeFormula, !FormulaCapable(ChosenType()));
    return;
  }
  SetReadOnly(WinCtrlTreeFormula, true);
  // The link is looked up among the current object's child links; with no current object it is
  // never found.
  const TObjLink* l = FCurrentObj ? FCurrentObj->ChildList.GetById(VarAsInt(link)) : nullptr;
  // The error is anchored at the link picker's widget when it exists; the formula stays locked.
  if (!l)
    RaiseExceptionPosFmt(
        QStringLiteral("TWinAtrFld.AgrLinkChange: Связь с кодом \"%d\" у объекта поля не найдена."),
        {VarAsInt(link)}, WinCtrlTreeAgrLink ? WinCtrlTreeAgrLink->WinControl.data() : nullptr);
  // The summed field is offered from the link's child object.
  if (WinCtrlTreeAgrField) WinCtrlTreeAgrField->ObjId = l->ChildFld()->Obj()->Id();
}

// ---------------------------------------------------------------- TWinCardFld

void TWinCardFld::CreateWinAtr() {
  WinAtr = std::make_unique<TWinAtrFld>(this, AtrPanel);
  WinAtr->Init(Card.get());
}

void TWinCardFld::btOkClick() {
  // A card opened inside another, or with NoPost set, saves nothing and skips AfterPost.
  if (Parent || NoPost) return;
  // The panel's Post runs inside PostFld as its callback. Any exception skips AfterPost, so the
  // card stays open.
  PostFocusingChecks(*WinAtr, [this] {
    PostFld(static_cast<TAtrFld&>(*WinAtr->Atr), [this] { WinAtr->Post(); });
  });
  AfterPost();
}

// ---------------------------------------------------------------- TWinAtrDep

std::unique_ptr<TWinCtrlTree> TWinAtrDep::CreateWinCtrlTree(QObject* AOwner, QWidget* AParent,
                                                            TCtrlTree* ACtrlTree) {
  auto control = TWinAtr::CreateWinCtrlTree(AOwner, AParent, ACtrlTree);
  // Only the child-object column gets a catalogue object to pick from.
  if (IsField(ACtrlTree, "OBJ_ID_V"))
    if (auto* obj = dynamic_cast<TWinCtrlTreeObj*>(control.get())) obj->Obj = CatalogueObj("OBJ");
  return control;
}

std::unique_ptr<TAtr> TWinAtrDep::CreateAtr() {
  return std::make_unique<TAtrDep>();
}

void TWinAtrDep::SetRecId(int AValue) {
  TWinAtr::SetRecId(AValue);
  // An existing link's objects and reference field are the schema's: shown, not changed (its
  // delete rule and delete trigger may change).
  for (const char* field :
       {"OBJ_ID", "FLD_ID", "OBJ_ID_V", "FLD_FIELD_V", "FLD_CAPT_V", "FLD_NOTNULL_V"})
    if (TWinCtrlTree* w = GetWinCtrlTreeByField(QString::fromLatin1(field))) w->SetReadOnly(true);
}

// ---------------------------------------------------------------- TWinCardDepChild

void TWinCardDepChild::CreateWinAtr() {
  WinAtr = std::make_unique<TWinAtrDep>(this, AtrPanel);
  WinAtr->Init(Card.get());
}

void TWinCardDepChild::btOkClick() {
  if (Parent || NoPost) return;
  // The same flow as the field card, through PostDep.
  PostFocusingChecks(*WinAtr, [this] {
    PostDep(static_cast<TAtrDep&>(*WinAtr->Atr), [this] { WinAtr->Post(); });
  });
  AfterPost();
}
