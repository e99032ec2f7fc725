#include "ui/winatr.h"

#include <QLabel>
#include <QWidget>

#include "db/tdb.h"
#include "db/uihooks.h"
#include "layouts/card.h"
#include "meta/obj.h"
#include "records/atr.h"
#include "records/atrspecial.h"
#include "ui/winctrltree.h"

namespace {

// How a control is named in messages: its caption, else its SId, else its type.
QString CtrlName(TCtrlTree* ACtrlTree) {
  if (ACtrlTree->Fld()) return ACtrlTree->Fld()->Capt();
  if (!ACtrlTree->Capt().isEmpty()) return ACtrlTree->Capt();
  if (!ACtrlTree->SId().isEmpty()) return ACtrlTree->SId();
  return DB->CtrlTreeTypeToCapt(ACtrlTree->CtrlTreeType());
}

// Runs AAction on ANode and its subtree in child order; nothing for no node.
void ForEach(TWinCtrlTree* ANode, const std::function<void(TWinCtrlTree&)>& AAction) {
  if (!ANode) return;
  AAction(*ANode);
  for (int i = 0; i < ANode->Count(); ++i) ForEach(ANode->Items(i), AAction);
}

// The first node of ANode's subtree, in the same order, that matches; none for no node.
TWinCtrlTree* FindIn(TWinCtrlTree* ANode, const std::function<bool(const TWinCtrlTree&)>& AMatch) {
  if (!ANode || AMatch(*ANode)) return ANode;
  for (int i = 0; i < ANode->Count(); ++i)
    if (TWinCtrlTree* hit = FindIn(ANode->Items(i), AMatch)) return hit;
  return nullptr;
}

// A new record's reference to the record it is a detail of is read-only while adding because
// the detail grid fills it in. A top-level window fills in nothing: there the user chooses it.
bool ParentToChoose(const TAtr& AAtr, const TFld* AFld) {
  if (!AFld || !AAtr.New) return false;
  const TObjLink* link = AAtr.Obj()->ParentList.GetByFld(AFld);
  // The group of a record comes from the group tree.
  if (!link || !link->Det() || link->ParentObj()->Tree()) return false;
  const TAtrItem* item = AAtr.GetByFld(AFld);
  return item && item->Value().isNull();
}

}  // namespace

// The record editor is made in Init: a constructor cannot reach the subclasses' factory.
TWinAtr::TWinAtr(QObject* AOwner, QWidget* AParent) : Owner(AOwner), Parent(AParent) {}

TWinAtr::~TWinAtr() {
  // The controls point at the attributes: they go first.
  RootWinCtrlTree.reset();
  Atr.reset();
}

void TWinAtr::Init(TCard* ACard) {
  if (!Atr) Atr = CreateAtr();
  Card = ACard;
  Atr->SetObj(Card->Obj());
  RootWinCtrlTree = CreateWinCtrlTree(nullptr, Parent, Card->RootCtrlTree.get());
  TCtrlTree* root = Card->RootCtrlTree.get();
  for (TCtrlTree* child : root->CtrlTreeList) CreateControls(RootWinCtrlTree.get(), child);
}

TWinCtrlTree* TWinAtr::CreateControls(TWinCtrlTree* AParentWinCtrlTree, TCtrlTree* ACtrlTree) {
  std::unique_ptr<TWinCtrlTree> created;
  try {
    created = CreateWinCtrlTree(Owner, AParentWinCtrlTree->WinControl, ACtrlTree);
  } catch (const EVariantError&) {
    RaiseExceptionPosFmt(
        QStringLiteral("У контрола \"%s\" карточки \"%s\" не заданы координаты или они не "
                       "являются числами."),
        {CtrlName(ACtrlTree), Card->Capt()});
  }
  TWinCtrlTree* w = AParentWinCtrlTree->Add(std::move(created));
  w->ParentWinCtrlTree = AParentWinCtrlTree;
  if (TFld* fld = ACtrlTree->Fld()) {
    TAtrItem* item = Atr->GetByFld(fld);
    if (item) {
      item->ForCard = true;
      item->OnChangeForWinCtrlTree = [w](TAtrItem* AItem) { w->AtrItemChange(AItem); };
      w->AtrItem = item;
    }
  }
  const TCtrlType type = ACtrlTree->CtrlTreeType();
  if (type == ctPageControl || type == ctTabSheet)
    for (TCtrlTree* child : ACtrlTree->CtrlTreeList) CreateControls(w, child);
  return w;
}

void TWinAtr::DeleteWinCtrlTree(TWinCtrlTree* AWinCtrlTree) {
  // The whole subtree goes: no attribute may call back into its nodes.
  ForEach(AWinCtrlTree, [](TWinCtrlTree& W) {
    if (W.AtrItem) W.AtrItem->OnChangeForWinCtrlTree = nullptr;
  });
  if (AWinCtrlTree->WinControl && AWinCtrlTree->WinControl != Parent)
    delete AWinCtrlTree->WinControl.data();
  delete AWinCtrlTree->LabelControl.data();
  if (AWinCtrlTree->ParentWinCtrlTree)
    AWinCtrlTree->ParentWinCtrlTree->Remove(AWinCtrlTree);
  else if (AWinCtrlTree == RootWinCtrlTree.get())
    RootWinCtrlTree.reset();
}

TWinCtrlTree* TWinAtr::Find(const std::function<bool(const TWinCtrlTree&)>& AMatch) const {
  return FindIn(RootWinCtrlTree.get(), AMatch);
}

TWinCtrlTree* TWinAtr::GetWinCtrlTreeByCtrlTree(const TCtrlTree* ACtrlTree) const {
  return Find([&](const TWinCtrlTree& W) { return W.CtrlTree == ACtrlTree; });
}

TWinCtrlTree* TWinAtr::GetWinCtrlTreeByFld(const TFld* AFld) const {
  if (!AFld) return nullptr;
  return Find([&](const TWinCtrlTree& W) { return W.CtrlTree->Fld() == AFld; });
}

TWinCtrlTree* TWinAtr::GetWinCtrlTreeByField(const QString& AField) const {
  return Find([&](const TWinCtrlTree& W) {
    return W.CtrlTree->Fld() && W.CtrlTree->Fld()->Field() == AField;
  });
}

TWinCtrlTree* TWinAtr::GetWinCtrlTreeByCtrlTreeSId(const QString& ASId) const {
  return Find([&](const TWinCtrlTree& W) { return W.CtrlTree->SId() == ASId; });
}

int TWinAtr::RecId() const {
  return Atr->RecId();
}

void TWinAtr::SetRecId(int AValue) {
  Atr->SetRecId(AValue);
  ApplyReadOnly();
}

std::unique_ptr<TWinCtrlTree> TWinAtr::CreateWinCtrlTree(QObject* AOwner, QWidget* AParent,
                                                         TCtrlTree* ACtrlTree) {
  if (ACtrlTree->Fld() && ACtrlTree->Fld()->FldType() == ftFK)
    return std::make_unique<TWinCtrlTreeObj>(AOwner, AParent, ACtrlTree);
  return std::make_unique<TWinCtrlTree>(AOwner, AParent, ACtrlTree);
}

std::unique_ptr<TAtr> TWinAtr::CreateAtr() {
  return std::make_unique<TAtr>();
}

void TWinAtr::CommitEdits() {
  ForEach(RootWinCtrlTree.get(), [](TWinCtrlTree& W) {
    try {
      W.CommitEdit();
    } catch (...) {
      W.SetFocus();
      throw;
    }
  });
}

void TWinAtr::Post() {
  // Text still being typed into a number edit is converted (or refused) first.
  CommitEdits();
  try {
    Atr->Post();
  } catch (ECheckFldException& e) {
    if (TWinCtrlTree* w = GetWinCtrlTreeByFld(e.AtrItem ? e.AtrItem->Fld : nullptr)) {
      w->SetFocus();
      e.SetParent(w->WinControl);
    }
    throw;
  }
}

void TWinAtr::InitDefaultValues(TObjLink* AObjLink, const Variant& AParentId) {
  Atr->SetDefaultValues(AObjLink, AParentId);
  ApplyReadOnly();
}

void TWinAtr::ApplyReadOnly() {
  if (DevMode || !RootWinCtrlTree) return;
  const bool isNew = Atr->New;
  const bool canEdit = isNew || Atr->CanAcc(aEdit);
  ForEach(RootWinCtrlTree.get(), [&](TWinCtrlTree& W) {
    if (&W == RootWinCtrlTree.get()) return;
    W.SetReadOnly(isNew ? W.CtrlTree->ROAdd() && !ParentToChoose(*Atr, W.CtrlTree->Fld())
                        : (W.CtrlTree->ROEdt() || !canEdit));
  });
}

bool TWinAtr::Modified() const {
  return Find([](const TWinCtrlTree& W) { return W.Modified(); }) != nullptr;
}

void TWinAtr::ClearValues() {
  ForEach(RootWinCtrlTree.get(), [](TWinCtrlTree& W) {
    if (W.CtrlTree->Fld() && !W.CtrlTree->Fld()->Virt()) W.SetValue(Variant::Null());
  });
}

void TWinAtr::DisableNotFilterFields() {
  ForEach(RootWinCtrlTree.get(), [](TWinCtrlTree& W) {
    TFld* fld = W.CtrlTree->Fld();
    // A field that is never read (the password) is not offered at all.
    if (fld && fld->Secret()) {
      W.SetReadOnly(true);
      if (W.WinControl) W.WinControl->hide();
      if (W.LabelControl) W.LabelControl->hide();
      return;
    }
    if (fld && (fld->Virt() || fld->Field() == QLatin1String("DEP_ID_AGR") ||
                fld->Field() == QLatin1String("FLD_ID_AGR")))
      W.SetReadOnly(true);
  });
}

void TWinAtr::RefreshArgFlieds() {
  Atr->RefreshArgFlieds();
}

void TWinAtr::SetAllowGrayed(bool AValue) {
  // Controls other than check boxes ignore it.
  ForEach(RootWinCtrlTree.get(), [AValue](TWinCtrlTree& W) { W.SetAllowGrayed(AValue); });
}

std::unique_ptr<TWinCtrlTree> TWinAtrUsr::CreateWinCtrlTree(QObject* AOwner, QWidget* AParent,
                                                            TCtrlTree* ACtrlTree) {
  if (ACtrlTree->Fld() && ACtrlTree->Fld()->Field() == QLatin1String("USR_PAS"))
    return std::make_unique<TWinCtrlTreePas>(AOwner, AParent, ACtrlTree);
  auto control = TWinAtr::CreateWinCtrlTree(AOwner, AParent, ACtrlTree);
  // Only administrators see (and may change) who is one.
  if (ACtrlTree->Fld() && ACtrlTree->Fld()->Field() == QLatin1String("USR_ADMIN") &&
      !DB->IsAdmin()) {
    control->SetReadOnly(true);
    if (control->WinControl) control->WinControl->hide();
    if (control->LabelControl) control->LabelControl->hide();
  }
  return control;
}

std::unique_ptr<TAtr> TWinAtrUsr::CreateAtr() {
  return std::make_unique<TAtrUsr>();
}
std::unique_ptr<TAtr> TWinAtrCard::CreateAtr() {
  return std::make_unique<TAtrCard>();
}
std::unique_ptr<TAtr> TWinAtrTbl::CreateAtr() {
  return std::make_unique<TAtrTbl>();
}
std::unique_ptr<TAtr> TWinAtrDetBook::CreateAtr() {
  return std::make_unique<TAtrDetBook>();
}
