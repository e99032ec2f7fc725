/*
 * Designs a card: a tree of the card's controls on the left with arrow buttons and read-only flags
 * under it, and a live TWinCard on the right. SetCardId builds the TWinCard for a card id and
 * mirrors its control tree into vt, each tree item holding the address of its TWinCtrlTree;
 * selecting an item sets FocusedData, which the buttons, flags and popup menu all act on. Edits
 * change the TCtrlTree values and move the live widgets at once, setting FModified, and SaveClick
 * writes the card's sizes and tree inside one write bracket. AskSave has to run before the card is
 * rebound or the designer goes away, or unsaved edits are dropped.
 */
#include "config/wincardconf.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "db/errors.h"
#include "db/tdb.h"
#include "db/uihooks.h"
#include "db/utils.h"
#include "layouts/card.h"
#include "meta/obj.h"
#include "records/writebracket.h"
#include "ui/application.h"
#include "ui/dialogs.h"
#include "ui/images.h"
#include "ui/winatr.h"
#include "ui/winbtns.h"
#include "ui/wincard.h"
#include "ui/winctrltree.h"
#include "ui/windet.h"

namespace {

// Step of one click: horizontal moves and widths change by 8 pixels.
constexpr int kStepX = 8;
// Vertical moves and page-control heights change by 22 pixels.
constexpr int kStepY = 22;

// Types with their own left and top on the card, which the move buttons shift; other types, such
// as ctRoot, ctTabSheet and ctLabel, move only through their label coordinates when HasLabel is
// true.
bool IsPositioned(TCtrlType AType) {
  switch (AType) {
    case ctPageControl:
    case ctEditStr:
    case ctEditInt:
    case ctEditNum182:
    case ctEditNum183:
    case ctEditNum184:
    case ctEditObj:
    case ctDateEdit:
    case ctCheckBx:
    case ctFormula:
    case ctObjTempl:
    case ctButtn:
      return true;
    default:
      return false;
  }
}

// Check boxes are positioned but keep their width, so the width buttons stay off for them.
bool IsWidthSettable(TCtrlType AType) {
  return IsPositioned(AType) && AType != ctCheckBx;
}

// Types that take children: a control added while one of these is focused goes inside it,
// otherwise next to the focused control in the same parent.
bool IsContainer(TCtrlType AType) {
  return AType == ctRoot || AType == ctPageControl || AType == ctTabSheet;
}

int Coord(const Variant& AValue) {
  return CtrlCoord(AValue);
}

// Reads back the TWinCtrlTree address AddNode stored in the item's UserRole; a null item gives
// null.
TWinCtrlTree* NodeData(const QTreeWidgetItem* ANode) {
  return ANode ? reinterpret_cast<TWinCtrlTree*>(ANode->data(0, Qt::UserRole).value<quintptr>())
               : nullptr;
}

// Maps a field's type to the control that edits it, for example ftFK to ctEditObj; any other type
// raises, so no control is added for it.
TCtrlType FldCtrlType(const TFld* AFld, QWidget* AFocus) {
  switch (AFld->FldType()) {
    case ftPK:
    case ftInt:
      return ctEditInt;
    case ftString:
      return ctEditStr;
    case ftFK:
      return ctEditObj;
    case ftBoolean:
      return ctCheckBx;
    case ftNum182:
      return ctEditNum182;
    case ftNum183:
      return ctEditNum183;
    case ftNum184:
      return ctEditNum184;
    case ftDate:
      return ctDateEdit;
    case ftFormula:
      return ctFormula;
    case ftObjTempl:
      return ctObjTempl;
    default:
      RaiseExceptionPosFmt(QStringLiteral("TWinCardConf.AddField: Неизвестный тип поля \"%s\"."),
                           {DB->FldTypeToCapt(AFld->FldType())}, AFocus);
  }
}

}  // namespace

// Builds the panel under AParent: a tool bar with the save button, then a horizontal splitter with
// the tree and parameter panel on the left and ClientPanel, where the card goes, on the right. The
// destructor deletes the panel through FPanel.
TWinCardConf::TWinCardConf(QWidget* AOwner, QWidget* AParent) : Owner(AOwner), Parent(AParent) {
  Panel = new QWidget(AParent);
  FPanel = Panel;
  Panel->setObjectName(QStringLiteral("WinCardConf"));
  auto* outer = new QVBoxLayout(Panel);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  WinToolBar = std::make_unique<TWinToolBar>(AOwner, Panel);
  WinToolBar->AddBtn(btSave, QStringLiteral("Сохранить"), Guarded([this] { SaveClick(); }));
  outer->addWidget(WinToolBar->ToolBar.data());
  auto* split = new QSplitter(Qt::Horizontal, Panel);
  split->setChildrenCollapsible(false);
  outer->addWidget(split, 1);

  LeftPanel = new QWidget(split);
  LeftPanel->setObjectName(QStringLiteral("LeftPanel"));
  auto* leftSplit = new QSplitter(Qt::Vertical, LeftPanel);
  leftSplit->setChildrenCollapsible(false);
  auto* leftLayout = new QVBoxLayout(LeftPanel);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  leftLayout->addWidget(leftSplit);
  vt = new QTreeWidget(leftSplit);
  vt->setObjectName(QStringLiteral("vt"));
  vt->setHeaderHidden(true);
  vt->setContextMenuPolicy(Qt::CustomContextMenu);
  PM = new QMenu(vt);
  PM->setObjectName(QStringLiteral("PM"));
  // Selection changes reach vtFocusChanged through this signal; Focus and DeleteControl also call
  // it directly.
  QObject::connect(vt, &QTreeWidget::currentItemChanged, vt, Guarded([this] { vtFocusChanged(); }));
  QObject::connect(vt, &QWidget::customContextMenuRequested, vt, [this](const QPoint& APos) {
    Guarded([this, APos] {
      // The popup belongs to the node under the mouse.
      if (QTreeWidgetItem* node = vt->itemAt(APos)) vt->setCurrentItem(node);
      CreatePM();
      if (!PM->isEmpty()) PM->popup(vt->viewport()->mapToGlobal(APos));
    })();
  });
  ParamParel = new QWidget(leftSplit);
  ParamParel->setObjectName(QStringLiteral("ParamParel"));
  // The parameter panel's minimum matches its share of 210 in the sizes set below, so the buttons
  // and flags placed by hand are never clipped vertically.
  ParamParel->setMinimumHeight(210);
  leftSplit->addWidget(vt);
  leftSplit->addWidget(ParamParel);
  leftSplit->setSizes({200, 210});

  ClientPanel = new QWidget(split);
  ClientPanel->setObjectName(QStringLiteral("ClientPanel"));
  split->addWidget(LeftPanel);
  split->addWidget(ClientPanel);
  split->setStretchFactor(1, 1);

  // Fixed 26-pixel buttons in two crosses: the position arrows around (33, 48), the size arrows
  // around (129, 48), and the label arrows on their own row at 120.
  btLeft = ArrowButton(9, 48, imLeft, "btLeft");
  btRigth = ArrowButton(57, 48, imRight, "btRigth");
  btTop = ArrowButton(33, 24, imUp, "btTop");
  btBottom = ArrowButton(33, 72, imDown, "btBottom");
  (new QLabel(QStringLiteral("Координаты"), ParamParel))->move(15, 5);
  btWidthDown = ArrowButton(105, 48, imLeft, "btWidthDown");
  btWidthUp = ArrowButton(153, 48, imRight, "btWidthUp");
  btHeightDown = ArrowButton(129, 24, imUp, "btHeightDown");
  btHeightUp = ArrowButton(129, 72, imDown, "btHeightUp");
  (new QLabel(QStringLiteral("Размеры"), ParamParel))->move(121, 5);
  (new QLabel(QStringLiteral("Позиция метки"), ParamParel))->move(9, 125);
  btLabelLeft = ArrowButton(105, 120, imLeft, "btLabelLeft");
  btLabelRigth = ArrowButton(132, 120, imRight, "btLabelRigth");
  cbROAdd = new QCheckBox(QStringLiteral("Только чтение при добавлении"), ParamParel);
  cbROAdd->setObjectName(QStringLiteral("cbROAdd"));
  cbROAdd->setGeometry(8, 160, 184, 19);
  cbROEdt = new QCheckBox(QStringLiteral("Только чтение при изменении"), ParamParel);
  cbROEdt->setObjectName(QStringLiteral("cbROEdt"));
  cbROEdt->setGeometry(8, 183, 184, 19);
  // The captions of the flags are wider than 184 pixels in larger fonts: they are not cut.
  int left = 200;
  for (QCheckBox* cb : {cbROAdd, cbROEdt}) {
    cb->resize(std::max(184, cb->sizeHint().width()), cb->height());
    left = std::max(left, cb->x() + cb->width() + 8);
  }
  split->setSizes({left, 600});
  for (QCheckBox* cb : {cbROAdd, cbROEdt})
    QObject::connect(cb, &QCheckBox::clicked, cb, Guarded([this, cb] { ROCheckClick(cb); }));
  // With no card and no focus these turn save off and every arrow and flag off.
  UpdateSaveBtn();
  UpdateButtons();
}

TWinCardConf::~TWinCardConf() {
  // The card window lives inside the panel but is owned here: it goes first.
  WinCard.reset();
  // The tool bar is released before the panel it sits in is deleted.
  WinToolBar.reset();
  delete FPanel.data();
}

// Each arrow passes itself to MoveClick, which tells the direction by comparing the sender with
// the button fields.
QToolButton* TWinCardConf::ArrowButton(int ALeft, int ATop, int AImage, const char* AName) {
  auto* button = new QToolButton(ParamParel);
  button->setObjectName(QString::fromLatin1(AName));
  button->setGeometry(ALeft, ATop, 26, 26);
  button->setIcon(MainImage(AImage));
  QObject::connect(button, &QToolButton::clicked, button,
                   Guarded([this, button] { MoveClick(button); }));
  return button;
}

// Asks only when a card is bound and edited. Whatever the answer FModified is cleared, so after a
// No the edits are not asked about again; if SaveClick throws, FModified stays set and the
// exception leaves AskSave.
void TWinCardConf::AskSave() {
  if (!FModified || !WinCard) return;
  if (MsgDlgPos(QStringLiteral("Сохранить изменения?"), TMsgDlgType::Confirmation,
                TMsgDlgBtn::Yes | TMsgDlgBtn::No, Panel) == mrYes)
    SaveClick();
  FModified = false;
}

// The old card's edits are asked about first, so a failed save leaves the old card bound. The tree
// is cleared and vtFocusChanged run before WinCard is released, so FocusedData never points into a
// freed card.
void TWinCardConf::SetCardId(const Variant& AValue) {
  AskSave();
  FModified = false;
  FCardId = AValue;
  vt->clear();
  vtFocusChanged();
  WinCard.reset();
  if (!AValue.isNull()) {
    try {
      WinCard = std::make_unique<TWinCard>(Owner, nullptr, nullptr, ClientPanel);
      // A dialog given no window type still becomes a window of its own: it is told otherwise.
      WinCard->setWindowFlags(Qt::Widget);
      WinCard->InitById(VarAsInt(AValue));
      WinCard->move(0, 0);
      WinCard->NoPost = true;
      WinCard->NoCancel = true;
      // The designed card is a picture of the card, not a dialog: its "ОК"/"Отмена" row would
      // only take room (and be cut on narrow cards).
      if (WinCard->WinBotBtns) WinCard->WinBotBtns->hide();
      // The detail book is disabled, not hidden, so it keeps its place in the splitter whose
      // height SaveClick reads.
      if (WinCard->WinDetBook) WinCard->WinDetBook->setEnabled(false);
      // The root of the card's control tree is mirrored with all its descendants.
      AddNode(nullptr, WinCard->Card->RootCtrlTree.get());
    } catch (...) {
      // A card that cannot be shown leaves the designer empty, not half-built.
      vt->clear();
      WinCard.reset();
      FCardId = Variant::Null();
      UpdateSaveBtn();
      UpdateButtons();
      throw;
    }
  }
  UpdateSaveBtn();
  UpdateButtons();
}

// Makes a tree item for ANode and, recursively, for each child in CtrlTreeList order, all
// expanded, storing the matching TWinCtrlTree's address; WinAtr must already have controls for
// ANode.
QTreeWidgetItem* TWinCardConf::AddNode(QTreeWidgetItem* AParentNode, TCtrlTree* ANode) {
  TWinCtrlTree* w = WinCard->WinAtr->GetWinCtrlTreeByCtrlTree(ANode);
  auto* node = AParentNode ? new QTreeWidgetItem(AParentNode) : new QTreeWidgetItem(vt);
  node->setData(0, Qt::UserRole, QVariant::fromValue(reinterpret_cast<quintptr>(w)));
  node->setText(0, NodeText(w));
  for (TCtrlTree* child : ANode->CtrlTreeList) AddNode(node, child);
  node->setExpanded(true);
  return node;
}

// Root and page control get fixed captions, ctNone raises, and every other type shows its widget's
// caption.
QString TWinCardConf::NodeText(const TWinCtrlTree* AWinCtrlTree) const {
  const TCtrlType type = AWinCtrlTree->CtrlTree->CtrlTreeType();
  switch (type) {
    case ctRoot:
      return QStringLiteral("Структура");
    case ctPageControl:
      return QStringLiteral("Вкладки");
    case ctNone:
      RaiseExceptionPosFmt(
          QStringLiteral("TWinCardConf.vtGetText: Неизвестный тип контрола \"%s\"."),
          {DB->CtrlTreeTypeToCapt(type)}, Panel);
    default:
      return AWinCtrlTree->Caption();
  }
}

// Walks every item of vt; null when the TWinCtrlTree has no item.
QTreeWidgetItem* TWinCardConf::NodeOf(const TWinCtrlTree* AWinCtrlTree) const {
  for (QTreeWidgetItemIterator it(vt); *it; ++it)
    if (NodeData(*it) == AWinCtrlTree) return *it;
  return nullptr;
}

void TWinCardConf::Focus(QTreeWidgetItem* ANode) {
  vt->setCurrentItem(ANode);
  vtFocusChanged();
}

void TWinCardConf::vtFocusChanged() {
  FocusedData = NodeData(vt->currentItem());
  UpdateButtons();
}

// Save is enabled whenever a card is bound, edited or not.
void TWinCardConf::UpdateSaveBtn() {
  WinToolBar->GetByBtnType(btSave)->SetEnabled(!FCardId.isNull());
}

// For a focused check box with a label, the move and label arrows are on, the width arrows off as
// IsWidthSettable excludes it, and the height arrows off as it is no page control.
void TWinCardConf::UpdateButtons() {
  const TCtrlTree* n = FocusedData ? FocusedData->CtrlTree : nullptr;
  const TCtrlType type = n ? n->CtrlTreeType() : ctNone;
  const bool label = n && n->HasLabel();
  for (QToolButton* b : {btLeft, btRigth, btTop, btBottom})
    b->setEnabled(n && (IsPositioned(type) || label));
  for (QToolButton* b : {btWidthUp, btWidthDown}) b->setEnabled(n && IsWidthSettable(type));
  for (QToolButton* b : {btHeightUp, btHeightDown}) b->setEnabled(n && type == ctPageControl);
  for (QToolButton* b : {btLabelLeft, btLabelRigth}) b->setEnabled(label);
  if (!n) {
    cbROAdd->setEnabled(false);
    cbROEdt->setEnabled(false);
    cbROAdd->setChecked(false);
    cbROEdt->setChecked(false);
    return;
  }
  // A field that is read-only by its own access leaves the matching flag disabled.
  if (const TFld* fld = n->Fld()) {
    cbROAdd->setEnabled(!fld->RoAddAcc());
    cbROEdt->setEnabled(!fld->RoEdtAcc());
  } else {
    // Controls without a field take the flags only when positioned and not a page control, such as
    // a button or a free string edit.
    const bool capable = IsPositioned(type) && type != ctPageControl;
    cbROAdd->setEnabled(capable);
    cbROEdt->setEnabled(capable);
  }
  cbROAdd->setChecked(n->ROAdd());
  cbROEdt->setChecked(n->ROEdt());
}

// Writes the box's new state to the focused node; the live widget is not touched.
void TWinCardConf::ROCheckClick(QCheckBox* ASender) {
  if (!FocusedData) return;
  FModified = true;
  if (ASender == cbROAdd)
    FocusedData->CtrlTree->SetROAdd(cbROAdd->isChecked());
  else
    FocusedData->CtrlTree->SetROEdt(cbROEdt->isChecked());
}

// Changes the stored coordinates by one step and then moves the live widgets to match, so the card
// shows the result without a rebuild. For example, btRigth on an edit at CLeft 96 with its label
// at LLeft 8 gives 104 and 16; a node with only a label moves just its label.
void TWinCardConf::MoveClick(QToolButton* ASender) {
  if (!FocusedData) return;
  TCtrlTree* n = FocusedData->CtrlTree;
  const TCtrlType type = n->CtrlTreeType();
  const bool positioned = IsPositioned(type);
  const bool label = n->HasLabel();
  FModified = true;
  auto shift = [](const Variant& AValue, int ADelta) { return Variant(Coord(AValue) + ADelta); };
  if (ASender == btLeft || ASender == btRigth) {
    const int d = ASender == btLeft ? -kStepX : kStepX;
    if (positioned) n->SetCLeft(shift(n->CLeft(), d));
    if (label) n->SetLLeft(shift(n->LLeft(), d));
  } else if (ASender == btTop || ASender == btBottom) {
    const int d = ASender == btTop ? -kStepY : kStepY;
    if (positioned) n->SetCTop(shift(n->CTop(), d));
    if (label) n->SetLTop(shift(n->LTop(), d));
  } else if (ASender == btWidthUp || ASender == btWidthDown) {
    if (IsWidthSettable(type))
      n->SetCWidth(shift(n->CWidth(), ASender == btWidthUp ? kStepX : -kStepX));
  } else if (ASender == btHeightUp || ASender == btHeightDown) {
    if (type == ctPageControl)
      n->SetCHeight(shift(n->CHeight(), ASender == btHeightUp ? kStepY : -kStepY));
  } else if (ASender == btLabelLeft || ASender == btLabelRigth) {
    if (label) n->SetLLeft(shift(n->LLeft(), ASender == btLabelLeft ? -kStepX : kStepX));
  }
  // The focused node's widget and label widget may be null; each is moved only when present.
  QWidget* control = FocusedData->WinControl;
  if (positioned && control) control->move(Coord(n->CLeft()), Coord(n->CTop()));
  if (IsWidthSettable(type) && control) control->resize(Coord(n->CWidth()), control->height());
  if (type == ctPageControl && control) control->resize(control->width(), Coord(n->CHeight()));
  if (label && FocusedData->LabelControl)
    FocusedData->LabelControl->move(Coord(n->LLeft()), Coord(n->LTop()));
}

// Rebuilds the popup for the focused node's type each time it opens; with no focus it stays empty
// and no popup shows. Unknown types raise.
void TWinCardConf::CreatePM() {
  PM->clear();
  if (!FocusedData) return;
  const TCtrlType type = FocusedData->CtrlTree->CtrlTreeType();
  // A page control can be added only from the root and from tab sheets.
  auto pageControl = [this] {
    PM->addAction(QStringLiteral("Добавить панель вкладок"), PM, Guarded([this] {
                    auto n = std::make_unique<TCtrlTree>();
                    n->SetCtrlTreeType(ctPageControl);
                    AddControl(std::move(n));
                  }));
  };
  switch (type) {
    case ctRoot:
      AddFieldMenu();
      pageControl();
      AddGroup();
      break;
    case ctPageControl:
      PM->addAction(QStringLiteral("Добавить вкладку..."), PM, Guarded([this] {
                      AddPrompted(ctTabSheet, QStringLiteral("Добавление вкладки"));
                    }));
      AddDelete(QStringLiteral("Удалить панель вкладок"));
      break;
    case ctTabSheet:
      AddFieldMenu();
      pageControl();
      AddGroup();
      AddRename(QStringLiteral("Переименовать вкладку..."),
                QStringLiteral("Переименование вкладки"));
      AddDelete(QStringLiteral("Удалить вкладку"));
      break;
    case ctCheckBx:
      AddFieldMenu();
      AddGroup();
      PM->addSeparator();
      // Renaming check boxes and buttons, like adding buttons, check boxes and string edits in
      // AddGroup, is offered only in DevMode.
      if (DevMode)
        AddRename(QStringLiteral("Переименовать флажок..."),
                  QStringLiteral("Переименование флажка"));
      AddDelete(QStringLiteral("Удалить флажок"));
      break;
    case ctLabel:
      AddFieldMenu();
      AddGroup();
      AddRename(QStringLiteral("Переименовать метку..."), QStringLiteral("Переименование метки"));
      AddDelete(QStringLiteral("Удалить метку"));
      break;
    case ctButtn:
      AddFieldMenu();
      AddGroup();
      PM->addSeparator();
      if (DevMode)
        AddRename(QStringLiteral("Переименовать кнопку..."),
                  QStringLiteral("Переименование кнопки"));
      AddDelete(QStringLiteral("Удалить кнопку"));
      break;
    case ctEditStr:
    case ctEditInt:
    case ctEditNum182:
    case ctEditNum183:
    case ctEditNum184:
    case ctEditObj:
    case ctDateEdit:
    case ctFormula:
    case ctObjTempl:
      AddFieldMenu();
      AddGroup();
      AddDelete(QStringLiteral("Удалить поле"));
      break;
    default:
      RaiseExceptionPosFmt(
          QStringLiteral("TWinCardConf.CreatePM: Неизвестный тип контрола \"%s\"."),
          {DB->CtrlTreeTypeToCapt(type)}, Panel);
  }
}

// Offers the card object's fields that are neither flagged NoCrd nor on the card yet; with none,
// or no object, the submenu is disabled.
void TWinCardConf::AddFieldMenu() {
  QMenu* sub = PM->addMenu(QStringLiteral("Добавить поле объекта"));
  sub->setObjectName(QStringLiteral("miFields"));
  if (TObj* obj = WinCard->Card->Obj())
    for (TFld* fld : obj->FldList) {
      if (fld->NoCrd() || WinCard->WinAtr->GetWinCtrlTreeByFld(fld)) continue;
      sub->addAction(fld->Capt(), sub, Guarded([this, fld] { AddField(fld); }));
    }
  sub->menuAction()->setEnabled(!sub->isEmpty());
}

void TWinCardConf::AddGroup() {
  PM->addAction(QStringLiteral("Добавить метку..."), PM,
                Guarded([this] { AddPrompted(ctLabel, QStringLiteral("Добавление метки")); }));
  if (!DevMode) return;
  PM->addAction(QStringLiteral("Добавить кнопку..."), PM,
                Guarded([this] { AddPrompted(ctButtn, QStringLiteral("Добавление кнопки")); }));
  PM->addAction(QStringLiteral("Добавить флажок..."), PM,
                Guarded([this] { AddPrompted(ctCheckBx, QStringLiteral("Добавление флажка")); }));
  PM->addAction(QStringLiteral("Добавить поле строки..."), PM, Guarded([this] {
                  AddPrompted(ctEditStr, QStringLiteral("Добавление поля строки"));
                }));
}

// The new caption goes to the TWinCtrlTree and to the current tree item; a cancelled input changes
// nothing.
void TWinCardConf::AddRename(const QString& ACapt, const QString& APrompt) {
  PM->addAction(ACapt, PM, Guarded([this, APrompt] {
                  if (!FocusedData) return;
                  QString text = FocusedData->Caption();
                  if (!InputStrCard(APrompt, text, Owner, Panel)) return;
                  FocusedData->SetCaption(text);
                  FModified = true;
                  if (QTreeWidgetItem* node = vt->currentItem()) node->setText(0, text);
                }));
}

void TWinCardConf::AddDelete(const QString& ACapt) {
  PM->addAction(ACapt, PM, Guarded([this] { DeleteControl(); }));
}

void TWinCardConf::AddPrompted(TCtrlType AType, const QString& APrompt) {
  QString text;
  // A cancelled prompt adds nothing.
  if (!InputStrCard(APrompt, text, Owner, Panel)) return;
  auto n = std::make_unique<TCtrlTree>();
  n->SetCtrlTreeType(AType);
  n->SetCapt(text);
  AddControl(std::move(n));
}

// A field control starts with its read-only flags copied from the field's own access.
void TWinCardConf::AddField(TFld* AFld) {
  auto n = std::make_unique<TCtrlTree>();
  n->SetCtrlTreeType(FldCtrlType(AFld, Panel));
  n->SetFld(AFld);
  n->SetROAdd(AFld->RoAddAcc());
  n->SetROEdt(AFld->RoEdtAcc());
  AddControl(std::move(n));
}

// Places the new node relative to the focused one: into a container as a child, next to any other
// control in the same parent one row lower. For a focused edit at CTop 40 with its label at LTop
// 43, a new edit gets CTop 62 and its label LTop 65, both at the focused one's lefts.
void TWinCardConf::AddControl(std::unique_ptr<TCtrlTree> ANode) {
  if (!FocusedData) return;
  TCtrlTree* n = ANode.get();
  const TCtrlTree* f = FocusedData->CtrlTree;
  const TCtrlType nType = n->CtrlTreeType();
  const TCtrlType fType = f->CtrlTreeType();
  const bool fLabel = f->HasLabel();
  const bool fPositioned = IsPositioned(fType);
  const bool fContainer = IsContainer(fType);
  if (n->HasLabel()) {
    n->SetLLeft(fLabel ? Coord(f->LLeft()) : 8);
    // Into a container without a label the label row starts at 11; after an unlabelled positioned
    // control it goes 25 below that control's top.
    n->SetLTop(fLabel ? Coord(f->LTop()) + kStepY : fContainer ? 11 : Coord(f->CTop()) + 25);
  }
  if (IsPositioned(nType)) {
    n->SetCLeft(nType == ctPageControl ? 8 : fPositioned ? Coord(f->CLeft()) : 96);
    // With a positioned focus the control goes one row below it; otherwise 8 from the top, or 19
    // below the focused label.
    n->SetCTop(fPositioned ? Coord(f->CTop()) + kStepY : !fLabel ? 8 : Coord(f->LTop()) + 19);
  }
  TWinCtrlTree* parentW = fContainer ? FocusedData : FocusedData->ParentWinCtrlTree;
  QTreeWidgetItem* parentNode = fContainer ? vt->currentItem() : vt->currentItem()->parent();
  if (IsWidthSettable(nType)) {
    // The room a new edit may take: the container it goes into.
    const QWidget* room = parentW->WinControl;
    const int w = room ? room->width() : 0;
    // An edit added to a 300-wide tab sheet at CLeft 96 gets clamp(300 - 96 - 8 = 196, 80, 240) =
    // 196; next to another edit it copies that edit's width.
    if (nType == ctButtn)
      n->SetCWidth(fType == ctButtn ? Coord(f->CWidth()) : 80);
    else if (IsEditCtrlType(nType))
      n->SetCWidth(IsEditCtrlType(fType) ? Coord(f->CWidth())
                                         : std::clamp(w - Coord(n->CLeft()) - 8, 80, 240));
    else if (nType == ctDateEdit)
      n->SetCWidth(104);
    else if (nType == ctPageControl)
      n->SetCWidth(std::max(w - 16, 80));
  }
  // Every new page control starts 154 high.
  if (nType == ctPageControl) n->SetCHeight(154);
  // Parent and live controls are set up before CtrlTreeList takes ownership of the node; n stays
  // usable as a raw pointer for AddNode.
  n->Parent = parentW->CtrlTree;
  WinCard->WinAtr->CreateControls(parentW, n);
  parentW->CtrlTree->CtrlTreeList.Add(std::move(ANode));
  FModified = true;
  QTreeWidgetItem* node = AddNode(parentNode, n);
  Focus(node);
  vt->scrollToItem(node);
}

// The root, having no parent, is never deleted. FocusedData is cleared before the tree item goes,
// so nothing reads the node while WinAtr deletes its widgets and the parent's list drops it;
// repaints are held off meanwhile.
void TWinCardConf::DeleteControl() {
  if (!FocusedData || !FocusedData->ParentWinCtrlTree) return;
  QTreeWidgetItem* node = vt->currentItem();
  TWinCtrlTree* w = FocusedData;
  TCtrlTree* n = w->CtrlTree;
  TCtrlTree* parent = w->ParentWinCtrlTree->CtrlTree;
  vt->setUpdatesEnabled(false);
  FocusedData = nullptr;
  delete node;
  WinCard->WinAtr->DeleteWinCtrlTree(w);
  parent->CtrlTreeList.Remove(n);
  FModified = true;
  vt->setUpdatesEnabled(true);
  vtFocusChanged();
}

// Takes the live card's width and attribute height, and the detail pane's height when it has one,
// into the card, then writes card and tree in one write bracket; if either save throws, Commit is
// skipped and FModified stays set.
void TWinCardConf::SaveClick() {
  if (!WinCard) return;
  TCard& card = *WinCard->Card;
  card.SetWidth(WinCard->width());
  card.SetHeightAtr(WinCard->HeightAtr());
  if (WinCard->WinDetBook && WinCard->Sp) card.SetHeightDet(WinCard->Sp->sizes().value(1));
  TWriteBracket bracket;
  card.SaveCard();
  card.SaveTree();
  bracket.Commit();
  FModified = false;
}
