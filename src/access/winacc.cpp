/*
 * Holds the three panes of the rights window, each built on a QTreeWidget. The group tree and the
 * object list keep a raw pointer to their node or TObj in Qt::UserRole of each item. They read it
 * back on currentItemChanged and then call OnChange; RestoreNode and RestoreObj reselect with
 * FRestoring set, so OnChange stays silent. TWinUsrObjAcc builds its tree once in Init and tags
 * each item with its node kind, check kind, level and owner index in custom roles. After each
 * Load, Show redraws the check states from TUsrObjAccRights. Clicks come back through Checked and
 * LevelChosen, while FShowing keeps the window's own changes out.
 */
#include "access/winacc.h"

#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include "db/errors.h"
#include "db/format.h"
#include "db/tdb.h"
#include "meta/obj.h"
#include "meta/objlist.h"
#include "ui/application.h"

namespace {

// Gives AParent a zero-margin vertical layout holding a single-column headerless tree;
// TWinUsrObjAcc later appends its hint label to the same layout through layout().
QTreeWidget* NewTree(QWidget* AParent) {
  auto* layout = new QVBoxLayout(AParent);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  auto* tree = new QTreeWidget(AParent);
  tree->setObjectName(QStringLiteral("vt"));
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  layout->addWidget(tree);
  return tree;
}

// Radio buttons and level buttons are check indicators drawn in their own way: the item view
// knows only check boxes.
class TAccDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* APainter, const QStyleOptionViewItem& AOption,
             const QModelIndex& AIndex) const override {
    const int kind = AIndex.data(TWinUsrObjAcc::CheckKindRole).toInt();
    QStyleOptionViewItem option(AOption);
    initStyleOption(&option, AIndex);
    // Items that are neither radio nor button, or whose indicator ShowCheck switched off, are
    // drawn the standard way as check boxes or plain text.
    if ((kind != TWinUsrObjAcc::ckRadio && kind != TWinUsrObjAcc::ckButton) ||
        !(option.features & QStyleOptionViewItem::HasCheckIndicator)) {
      QStyledItemDelegate::paint(APainter, AOption, AIndex);
      return;
    }
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QSize size(style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget),
                     style->pixelMetric(QStyle::PM_IndicatorHeight, &option, widget));
    // The indicator is drawn into a transparent pixmap of the style's indicator size and then used
    // as the item's icon.
    QPixmap indicator(size);
    indicator.fill(Qt::transparent);
    {
      QPainter painter(&indicator);
      QStyleOptionButton button;
      button.rect = QRect(QPoint(0, 0), size);
      button.palette = option.palette;
      button.state = QStyle::State_Enabled;
      if (kind == TWinUsrObjAcc::ckRadio) {
        button.state |= option.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorRadioButton, &button, &painter, widget);
      } else {
        // A button is a raised push-button panel with a down arrow inset 3 pixels on each side,
        // pointing to the level menu it opens.
        button.state |= QStyle::State_Raised;
        style->drawPrimitive(QStyle::PE_PanelButtonCommand, &button, &painter, widget);
        button.rect = button.rect.adjusted(3, 3, -3, -3);
        style->drawPrimitive(QStyle::PE_IndicatorArrowDown, &button, &painter, widget);
      }
    }
    // Swapping the check indicator for a decoration lets the standard item drawing place the
    // pixmap where the box would be, with text and selection drawn as usual.
    option.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    option.features |= QStyleOptionViewItem::HasDecoration;
    option.icon = QIcon(indicator);
    option.decorationSize = size;
    style->drawControl(QStyle::CE_ItemViewItem, &option, APainter, widget);
  }
};

}  // namespace

// ---- TWinTreeGrpUsr

TWinTreeGrpUsr::TWinTreeGrpUsr(QWidget* AOwner, QWidget* AParent) : QWidget(AParent) {
  Q_UNUSED(AOwner);
  setObjectName(QStringLiteral("WinTreeGrpUsr"));
  vt = NewTree(this);
  connect(vt, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* ACurrent) {
    if (FRestoring) return;
    Guarded([this, ACurrent] {
      // No current item, such as after the tree is cleared, gives a null node.
      FGrpUsrNode = ACurrent
                        ? static_cast<TGrpUsrNode*>(ACurrent->data(0, Qt::UserRole).value<void*>())
                        : nullptr;
      if (OnChange) OnChange();
    })();
  });
}

TWinTreeGrpUsr::~TWinTreeGrpUsr() {
  // The items point into the nodes; clearing them is no choice.
  const QSignalBlocker blocker(vt);
  vt->clear();
}

void TWinTreeGrpUsr::Init() {
  // The tree owns the nodes that the items point into; when nothing loads the list stays empty,
  // and topLevelItem(0) is never touched.
  RootGrpUsrItem = LoadGrpUsrTree();
  if (!RootGrpUsrItem) return;
  AddNode(*RootGrpUsrItem, nullptr);
  vt->topLevelItem(0)->setExpanded(true);
}

void TWinTreeGrpUsr::AddNode(TGrpUsrNode& ANode, QTreeWidgetItem* AParent) {
  auto* item = AParent ? new QTreeWidgetItem(AParent) : new QTreeWidgetItem(vt);
  item->setText(0, ANode.Capt);
  // The pointer stays valid only while RootGrpUsrItem holds the node tree.
  item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(&ANode)));
  for (auto& child : ANode.Children) AddNode(*child, item);
}

QTreeWidgetItem* TWinTreeGrpUsr::ItemOf(const TGrpUsrNode* ANode) const {
  // Walks every item depth first; a node that is not in the tree, null included, gives nullptr.
  for (QTreeWidgetItemIterator it(vt); *it; ++it)
    if ((*it)->data(0, Qt::UserRole).value<void*>() == ANode) return *it;
  return nullptr;
}

void TWinTreeGrpUsr::RestoreNode(TGrpUsrNode* ANode) {
  // Makes the currentItemChanged handler return early, so FGrpUsrNode is set by hand afterwards.
  FRestoring = true;
  QTreeWidgetItem* item = ItemOf(ANode);
  if (item)
    vt->setCurrentItem(item);
  else
    vt->setCurrentItem(nullptr);
  FRestoring = false;
  FGrpUsrNode = ANode;
}

// ---- TWinObjAcc

TWinObjAcc::TWinObjAcc(QWidget* AOwner, QWidget* AParent) : QWidget(AParent) {
  Q_UNUSED(AOwner);
  setObjectName(QStringLiteral("WinObjAcc"));
  vt = NewTree(this);
  vt->setRootIsDecorated(false);
  connect(vt, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* ACurrent) {
    if (FRestoring) return;
    Guarded([this, ACurrent] {
      FObj =
          ACurrent ? static_cast<TObj*>(ACurrent->data(0, Qt::UserRole).value<void*>()) : nullptr;
      if (OnChange) OnChange();
    })();
  });
}

void TWinObjAcc::Init() {
  // Objects with Meta() set are left out; the rest keep the order of DB->ObjList.
  for (const auto& owned : *DB->ObjList) {
    TObj* obj = owned.get();
    if (obj->Meta()) continue;
    auto* item = new QTreeWidgetItem(vt);
    item->setText(0, obj->Capt());
    item->setData(0, Qt::UserRole, QVariant::fromValue(static_cast<void*>(obj)));
  }
}

void TWinObjAcc::RestoreObj(TObj* AObj) {
  FRestoring = true;
  QTreeWidgetItem* found = nullptr;
  // Only top-level items are searched, since the list is flat; a null or absent AObj leaves found
  // null, and the selection is cleared.
  for (int i = 0; i < vt->topLevelItemCount() && !found; ++i)
    if (vt->topLevelItem(i)->data(0, Qt::UserRole).value<void*>() == AObj)
      found = vt->topLevelItem(i);
  vt->setCurrentItem(found);
  FRestoring = false;
  FObj = AObj;
}

// ---- TWinUsrObjAcc

TWinUsrObjAcc::TWinUsrObjAcc(QWidget* AOwner, QWidget* AParent) : QWidget(AParent) {
  Q_UNUSED(AOwner);
  setObjectName(QStringLiteral("WinUsrObjAcc"));
  vt = NewTree(this);
  // Long lines scroll rather than being cut.
  vt->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  vt->header()->setStretchLastSection(false);
  vt->setItemDelegate(new TAccDelegate(vt));
  lbHint = new QLabel(this);
  lbHint->setObjectName(QStringLiteral("lbHint"));
  lbHint->setWordWrap(true);
  lbHint->setText(QStringLiteral(
      "Изменения сохраняются при выборе другого пользователя или объекта и при уходе из окна. "
      "Права действуют с очередного запроса пользователя к данным, признак администратора — со "
      "следующего входа в программу."));
  // The same text doubles as the tree's tooltip.
  vt->setToolTip(lbHint->text());
  layout()->addWidget(lbHint);
  pmGrp = new QMenu(this);
  pmGrp->setObjectName(QStringLiteral("pmGrp"));
  pmUsr = new QMenu(this);
  pmUsr->setObjectName(QStringLiteral("pmUsr"));
  for (QMenu* menu : {pmGrp, pmUsr})
    for (TAcc acc : {menu == pmGrp ? aNoAcc : aAsGroup, aReadTable, aReadCard, aEdit, aFull}) {
      QAction* action = menu->addAction(DB->AccToName(acc));
      const Variant code = DB->AccToCode(acc);
      action->setData(static_cast<qlonglong>(code.toInt()));
      connect(action, &QAction::triggered, this, Guarded([this, code] { LevelChosen(code); }));
    }
  // itemChanged fires for the window's own setText and setCheckState too; FShowing filters those
  // out.
  connect(vt, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* AItem) {
    if (FShowing) return;
    Guarded([this, AItem] { Checked(AItem); })();
  });
}

TWinUsrObjAcc::~TWinUsrObjAcc() = default;

QTreeWidgetItem* TWinUsrObjAcc::AddItem(QTreeWidgetItem* AParent, TNodeKind AKind,
                                        TCheckKind ACheckKind, const QString& AText, TAcc AAcc) {
  auto* item = AParent ? new QTreeWidgetItem(AParent) : new QTreeWidgetItem(vt);
  // Items start without the checkable flag; ShowCheck adds it only when check elements are on.
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  item->setText(0, AText);
  item->setData(0, KindRole, static_cast<int>(AKind));
  item->setData(0, CheckKindRole, static_cast<int>(ACheckKind));
  item->setData(0, AccRole, static_cast<int>(AAcc));
  return item;
}

void TWinUsrObjAcc::AddOwnerItems(const TGrpUsrNode& ANode, QTreeWidgetItem* AParent, int& AIndex) {
  // The owners are numbered as the rights list them: depth first, parents before children.
  QTreeWidgetItem* item = AddItem(AParent, nkGrpUsr, ckButton, ANode.Capt);
  item->setData(0, OwnerRole, AIndex);
  FOwnerItems.push_back(item);
  ++AIndex;
  for (const auto& child : ANode.Children) AddOwnerItems(*child, item, AIndex);
}

void TWinUsrObjAcc::Init(TGrpUsrNode* ARootGrpUsrNode) {
  FRootGrpUsrNode = ARootGrpUsrNode;
  // With no tree loaded, the rights are built over an empty group node, so FRights always exists.
  static const TGrpUsrNode noGroups(guntGrp, Variant::Null(), QString());
  FRights = std::make_unique<TUsrObjAccRights>(ARootGrpUsrNode ? *ARootGrpUsrNode : noGroups);
  TObj* uoa = DB->ObjList->GetObjByTable(QStringLiteral("UOA"));
  // Gives the caption of a UOA field and raises an error naming the field when UOA lacks it.
  auto capt = [uoa](const char* AField) {
    TFld* fld = uoa->GetFldByField(QString::fromLatin1(AField));
    if (!fld)
      RaiseExceptionPosFmt(QStringLiteral("TWinUsrObjAcc.Init: У объекта UOA нет поля \"%s\"."),
                           {QString::fromLatin1(AField)});
    return fld->Capt();
  };
  // Keeps the itemChanged events raised while building away from Checked; updates stay off until
  // the tree is complete.
  FShowing = true;
  vt->setUpdatesEnabled(false);
  // Stays hidden until Show finds an access parent for the chosen object; drawn in italics as a
  // note.
  AccParentNode = AddItem(nullptr, nkAccParent, ckNone, QString());
  AccParentNode->setHidden(true);
  QFont note = AccParentNode->font(0);
  note.setItalic(true);
  AccParentNode->setFont(0, note);
  AddNode = AddItem(nullptr, nkAdd, ckCheckBox, capt("UOA_ADD"));
  NoOwnNode = AddItem(nullptr, nkNoOwn, ckNone, capt("NOOWNACC_ID"));
  for (TAcc acc : {aNoAcc, aReadTable, aReadCard, aEdit, aFull})
    AddItem(NoOwnNode, nkNoOwnAcc, ckRadio, DB->AccToName(acc), acc);
  OwnNode = AddItem(nullptr, nkOwn, ckNone, capt("OWNACC_ID"));
  for (TAcc acc : {aNoAcc, aReadTable, aReadCard, aEdit, aFull, aDetail})
    OwnDetailNode = AddItem(OwnNode, nkOwnAcc, ckRadio, DB->AccToName(acc), acc);
  if (ARootGrpUsrNode) {
    int index = 0;
    AddOwnerItems(*ARootGrpUsrNode, OwnDetailNode, index);
  }
  TreeNode = AddItem(nullptr, nkTree, ckCheckBox, capt("UOA_TREE"));
  NoOwnNode->setExpanded(true);
  OwnNode->setExpanded(true);
  OwnDetailNode->setExpanded(true);
  if (!FOwnerItems.empty()) FOwnerItems.front()->setExpanded(true);
  vt->setUpdatesEnabled(true);
  FShowing = false;
  // The first Show runs with a Null user and no object.
  Show();
}

QTreeWidgetItem* TWinUsrObjAcc::OwnerItem(const TGrpUsrNode* ANode) const {
  // Relies on Owners() and FOwnerItems having the same order and length, as AddOwnerItems builds
  // them.
  const auto& owners = FRights->Owners();
  for (size_t i = 0; i < owners.size(); ++i)
    if (owners[i].GrpUsrNode == ANode) return FOwnerItems[i];
  return nullptr;
}

void TWinUsrObjAcc::SetUsrId(const Variant& AValue) {
  // When Save throws, FUsrId keeps its value and Load does not run.
  Save();
  FUsrId = AValue;
  Load();
}

void TWinUsrObjAcc::SetObj(TObj* AValue) {
  Save();
  FObj = AValue;
  Load();
}

void TWinUsrObjAcc::Load() {
  // Drops the target of a level menu opened for the previous user or object, so LevelChosen
  // ignores a late choice.
  FCheckedButtonNode = nullptr;
  try {
    FRights->Load(FUsrId, FObj);
  } catch (...) {
    // The rights are reset: the tree shows no check elements, and nothing can be saved.
    Show();
    throw;
  }
  Show();
}

bool TWinUsrObjAcc::Modified() const {
  return FRights->Modified();
}

void TWinUsrObjAcc::SetModified(bool AValue) {
  FRights->SetModified(AValue);
}

void TWinUsrObjAcc::Save() {
  FRights->Save();
}

void TWinUsrObjAcc::ShowCheck(QTreeWidgetItem* AItem, bool AOn, Qt::CheckState AState) {
  const auto kind = static_cast<TCheckKind>(AItem->data(0, CheckKindRole).toInt());
  if (AOn && kind != ckNone) {
    AItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    AItem->setCheckState(0, AState);
  } else {
    AItem->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    AItem->setData(0, Qt::CheckStateRole, QVariant());
  }
}

void TWinUsrObjAcc::ShowOwnerText(QTreeWidgetItem* AItem) {
  const TAccOwner& owner = FRights->Owners().at(AItem->data(0, OwnerRole).toInt());
  const bool plain = owner.Acc == aNoAcc || owner.Acc == aAsGroup;
  AItem->setText(0, plain ? owner.GrpUsrNode->Capt
                          : Format(QStringLiteral("%s: %s"),
                                   {owner.GrpUsrNode->Capt, DB->AccToName(owner.Acc)}));
}

void TWinUsrObjAcc::Show() {
  FShowing = true;
  // Without active rights no check element is shown. Owner radios and buttons also need an object
  // with an access field, and the tree box needs an object with a tree.
  const bool on = FRights->Active();
  const bool hasOwner = FObj && FObj->GetAccFld();
  TObj* accParent = FObj ? FObj->GetAccParent() : nullptr;
  AccParentNode->setHidden(!accParent);
  if (accParent) {
    AccParentNode->setText(
        0, Format(QStringLiteral("Строки следуют правам объекта \"%s\""), {accParent->Capt()}));
    AccParentNode->setToolTip(
        0, Format(QStringLiteral("Запись этого объекта видна и открывается, только если "
                                 "пользователю доступна запись объекта \"%s\", к которой она "
                                 "относится: уровни ниже действуют в этих пределах."),
                  {accParent->Capt()}));
  }
  ShowCheck(AddNode, on, FRights->AddNew() ? Qt::Checked : Qt::Unchecked);
  for (int i = 0; i < NoOwnNode->childCount(); ++i) {
    QTreeWidgetItem* radio = NoOwnNode->child(i);
    // The radio whose level equals the current no-owner level is the one ticked.
    const bool checked = radio->data(0, AccRole).toInt() == FRights->NoOwn();
    ShowCheck(radio, on, checked ? Qt::Checked : Qt::Unchecked);
  }
  for (int i = 0; i < OwnNode->childCount(); ++i) {
    QTreeWidgetItem* radio = OwnNode->child(i);
    const bool checked = radio->data(0, AccRole).toInt() == FRights->Own();
    ShowCheck(radio, on && hasOwner, checked ? Qt::Checked : Qt::Unchecked);
  }
  for (QTreeWidgetItem* item : FOwnerItems) {
    ShowCheck(item, on && hasOwner);
    ShowOwnerText(item);
  }
  ShowCheck(TreeNode, on && FObj && FObj->HasTree(), FRights->Tree() ? Qt::Checked : Qt::Unchecked);
  FShowing = false;
  vt->viewport()->update();
}

void TWinUsrObjAcc::Checked(QTreeWidgetItem* AItem) {
  const auto kind = static_cast<TNodeKind>(AItem->data(0, KindRole).toInt());
  const auto checkKind = static_cast<TCheckKind>(AItem->data(0, CheckKindRole).toInt());
  const bool ticked = AItem->checkState(0) == Qt::Checked;
  // Only a ticked radio changes the level. Show then redraws the whole group, which unticks the
  // previous radio or restores the one the click tried to untick.
  if (checkKind == ckRadio && (kind == nkNoOwnAcc || kind == nkOwnAcc)) {
    const auto acc = static_cast<TAcc>(AItem->data(0, AccRole).toInt());
    if (ticked) {
      if (kind == nkNoOwnAcc)
        FRights->SetNoOwn(acc);
      else
        FRights->SetOwn(acc);
    }
    // A radio button is not unticked by a click on it: one of the group stays on.
    Show();
  } else if (checkKind == ckButton && kind == nkGrpUsr) {
    // Reset at once, so the button never looks ticked: the click only opens the menu.
    FShowing = true;
    AItem->setCheckState(0, Qt::Unchecked);
    FShowing = false;
    FCheckedButtonNode = AItem;
    // A user owner gets pmUsr, which offers "as group"; a group owner gets pmGrp.
    const bool usr =
        FRights->Owners().at(AItem->data(0, OwnerRole).toInt()).GrpUsrNode->NodeType == guntUsr;
    // popup(), not exec(): no event loop of its own for the window to be closed under.
    (usr ? pmUsr : pmGrp)
        ->popup(vt->viewport()->mapToGlobal(vt->visualItemRect(AItem).bottomLeft()));
  } else if (checkKind == ckCheckBox && kind == nkAdd) {
    FRights->SetAddNew(ticked);
  } else if (checkKind == ckCheckBox && kind == nkTree) {
    FRights->SetTree(ticked);
  } else {
    // Any other item with a check element is not expected here.
    RaiseExceptionPos(QStringLiteral("TWinUsrObjAcc.vtChecked: Неизвестный check-элемент."));
  }
}

void TWinUsrObjAcc::LevelChosen(const Variant& ACode) {
  QTreeWidgetItem* item = FCheckedButtonNode;
  // Ignored when no button opened the menu or the rights are inactive.
  if (!item || !FRights->Active()) return;
  // The menu's code goes back to a level for that owner, and only that owner's text is redrawn
  // rather than the whole tree.
  FRights->SetOwnerAcc(item->data(0, OwnerRole).toInt(), DB->CodeToAcc(ACode));
  FShowing = true;
  ShowOwnerText(item);
  FShowing = false;
}
