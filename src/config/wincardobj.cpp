/*
 * The object card: its panel remembers the controls of the reference, hierarchy, meta and history
 * flags. It re-derives whether the hierarchy and history flags may be edited whenever the
 * reference or meta flag changes, after a record loads and after defaults are filled. On OK the
 * card first checks that no open data window holds a table that a changed hierarchy or history
 * flag would alter. It then saves through PostObj, and a failed field check focuses its control.
 */
#include "config/wincardobj.h"

#include "config/openwindows.h"
#include "config/winobjtempl.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "layouts/card.h"
#include "meta/obj.h"
#include "meta/objlist.h"
#include "records/atritem.h"
#include "records/atrspecial.h"
#include "records/objconfig.h"
#include "ui/winctrltree.h"

namespace {

// An unassigned flag counts as false; for example, an empty OBJ_REF locks the hierarchy flag.
bool IsTrue(const Variant& AValue) {
  return AValue.isAssigned() && VarAsBool(AValue);
}

}  // namespace

std::unique_ptr<TWinCtrlTree> TWinAtrObj::CreateWinCtrlTree(QObject* AOwner, QWidget* AParent,
                                                            TCtrlTree* ACtrlTree) {
  const TFld* fld = ACtrlTree->Fld();
  // The template column gets the template editor only when the layout marks it ctObjTempl; that
  // control is not remembered and has no OnChange.
  if (fld && fld->Field() == QLatin1String("OBJ_TEMPL") && ACtrlTree->CtrlTreeType() == ctObjTempl)
    return std::make_unique<TWinCtrlTreeObjTempl>(AOwner, AParent, ACtrlTree);
  auto control = TWinAtr::CreateWinCtrlTree(AOwner, AParent, ACtrlTree);
  if (fld && fld->Field() == QLatin1String("OBJ_REF")) {
    WCTRef = control.get();
    WCTRef->OnChange = [this](TWinCtrlTree*) { RefreshHasTree(); };
  } else if (fld && fld->Field() == QLatin1String("OBJ_HASTREE")) {
    WCTHasTree = control.get();
  } else if (fld && fld->Field() == QLatin1String("OBJ_META")) {
    WCTMeta = control.get();
    WCTMeta->OnChange = [this](TWinCtrlTree*) { RefreshHist(); };
  } else if (fld && fld->Field() == QLatin1String("OBJ_HIST")) {
    WCTHist = control.get();
  }
  return control;
}

std::unique_ptr<TAtr> TWinAtrObj::CreateAtr() {
  return std::make_unique<TAtrObj>();
}

void TWinAtrObj::SetRecId(int AValue) {
  TWinAtr::SetRecId(AValue);
  // The template editor offers the fields of the object loaded.
  if (auto* templ =
          dynamic_cast<TWinCtrlTreeObjTempl*>(GetWinCtrlTreeByField(QStringLiteral("OBJ_TEMPL"))))
    templ->Obj = DB->ObjList->GetObjById(AValue);
  RefreshHasTree();
  RefreshHist();
}

void TWinAtrObj::InitDefaultValues(TObjLink* AObjLink, const Variant& AParentId) {
  TWinAtr::InitDefaultValues(AObjLink, AParentId);
  RefreshHasTree();
  RefreshHist();
}

void TWinAtrObj::RefreshHist() {
  if (!WCTHist) return;
  const TAtrItem* meta = Atr->GetByField(QStringLiteral("OBJ_META"));
  // A non-administrator never edits it. An administrator is blocked only when OBJ_META is set, and
  // a card lacking OBJ_META counts as not meta.
  WCTHist->SetReadOnly(!DB->IsAdmin() || (meta && IsTrue(meta->Value())));
}

void TWinAtrObj::RefreshHasTree() {
  if (!WCTHasTree) return;
  bool readOnly = !IsTrue(Atr->GetByField(QStringLiteral("OBJ_REF"))->Value());
  // A new object has no table yet, so only an existing one is checked against USR.
  if (!readOnly && !Atr->New) {
    const TObj* obj = DB->ObjList->GetObjById(Atr->RecId());
    readOnly = obj && obj->Table() == QLatin1String("USR");
  }
  WCTHasTree->SetReadOnly(readOnly);
}

void TWinCardObj::CreateWinAtr() {
  WinAtr = std::make_unique<TWinAtrObj>(this, AtrPanel);
  WinAtr->Init(Card.get());
}

void TWinCardObj::btOkClick() {
  if (Parent || NoPost) return;
  TAtr& atr = *WinAtr->Atr;
  const TAtrItem* hasTree = atr.GetByField(QStringLiteral("OBJ_HASTREE"));
  // Only an existing object whose flag was edited and now really differs is checked. Toggling the
  // flag back leaves Modified set, but with equal values there is no check.
  if (!atr.New && hasTree->Modified && hasTree->OldValue() != hasTree->Value()) {
    // The hierarchy's table goes or the object's table gets a column.
    const TObj* obj = DB->ObjList->GetObjById(atr.RecId());
    // With a hierarchy already present, the tree link's parent object is checked as well.
    const TObjLink* tree = obj->HasTree() ? obj->GetObjTreeLink() : nullptr;
    const TWinCtrlTree* control = static_cast<TWinAtrObj&>(*WinAtr).WCTHasTree;
    CheckNoDataWindowHolds({obj, tree ? tree->ParentObj() : nullptr},
                           control ? control->WinControl.data() : nullptr);
  }
  const TAtrItem* hist = atr.GetByField(QStringLiteral("OBJ_HIST"));
  // Unlike the hierarchy flag, the history item may be absent from the card.
  if (!atr.New && hist && hist->Modified && hist->OldValue() != hist->Value()) {
    // The triggers go on the object's table.
    const TWinCtrlTree* control = static_cast<TWinAtrObj&>(*WinAtr).WCTHist;
    CheckNoDataWindowHolds({DB->ObjList->GetObjById(atr.RecId())},
                           control ? control->WinControl.data() : nullptr);
  }
  // The window checks above run first, so a held table stops the save before PostObj starts.
  try {
    PostObj(static_cast<TAtrObj&>(*WinAtr->Atr), [this] { WinAtr->Post(); });
  } catch (ECheckFldException& e) {
    // The checks of the names the table and its columns get point at their controls too.
    if (TWinCtrlTree* w = WinAtr->GetWinCtrlTreeByFld(e.AtrItem ? e.AtrItem->Fld : nullptr)) {
      w->SetFocus();
      e.SetParent(w->WinControl);
    }
    throw;
  }
  // Reached only when PostObj returns without raising.
  AfterPost();
}
