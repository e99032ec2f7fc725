/*
 * Builds the configurator window: the object grid on the left and, in a tab widget on the right,
 * pages for fields, child links, parent links, cards, table layouts and detail books, each holding
 * grids bound to catalogue links resolved at construction. A focus move in the object grid reopens
 * every bound grid on the new object's id, and focus moves in the inner grids rebind the card
 * designer, the two layout trees and the detail checklist. Before a designer is rebound, AskSave
 * lets it save unsaved work; when that save throws, the grid's focus is put back while FRestoring
 * is set, so the focus handlers ignore the move. Data changes in fields and links reopen the
 * dependent grids and refresh the designers.
 */
#include "config/mdiconfig.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "config/wincardconf.h"
#include "config/wintblobj.h"
#include "db/errors.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "meta/obj.h"
#include "meta/objlist.h"
#include "sql/filter.h"
#include "ui/application.h"
#include "ui/tblmodel.h"
#include "ui/winbtns.h"
#include "ui/winhist.h"
#include "ui/wintbl.h"

namespace {

// Resolves the catalogue object of table ATable; a missing one raises, so the constructor never
// goes on with a null object.
TObj* CatalogueObj(const char* ATable) {
  TObj* obj = DB->ObjList->GetObjByTable(QString::fromLatin1(ATable));
  if (!obj)
    RaiseExceptionPosFmt(QStringLiteral("TMDIConfig.Create: Не найден объект таблицы \"%s\"."),
                         {QString::fromLatin1(ATable)});
  return obj;
}

// Searches AParent's child links for the one whose child object has table AChildTable, raising
// when there is none.
TObjLink* ChildLink(TObj* AParent, const char* AChildTable) {
  TObjLink* link = AParent->ChildList.GetByChiObjTable(QString::fromLatin1(AChildTable));
  if (!link)
    RaiseExceptionPosFmt(
        QStringLiteral("TMDIConfig.Create: У объекта \"%s\" нет связи с таблицей \"%s\"."),
        {AParent->Capt(), QString::fromLatin1(AChildTable)});
  return link;
}

// The link by which the rows of ADep belong to a row of the object its field AField refers to.
TObjLink* DepLink(TObj* ADep, const char* AField) {
  // GetFldByField finds the field by name and GetByFld picks the parent link through that field; a
  // null link raises instead of being returned.
  TObjLink* link = ADep->ParentList.GetByFld(ADep->GetFldByField(QString::fromLatin1(AField)));
  if (!link)
    RaiseExceptionPosFmt(QStringLiteral("TMDIConfig.Create: Нет связи по полю \"%s\"."),
                         {QString::fromLatin1(AField)});
  return link;
}

}  // namespace

// OBJ and DEP are resolved first, so a catalogue without them raises before any child widget is
// made.
TMDIConfig::TMDIConfig(QMdiArea* AOwner) : TMDI(AOwner) {
  setWindowTitle(QStringLiteral("Конфигуратор"));
  TObj* obj = CatalogueObj("OBJ");
  TObj* dep = CatalogueObj("DEP");

  auto* client = new QWidget(this);
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* sp = new QSplitter(Qt::Horizontal, client);
  sp->setObjectName(QStringLiteral("spObj"));
  sp->setChildrenCollapsible(false);
  layout->addWidget(sp);
  setWidget(client);

  pcObj = new QTabWidget(sp);
  pcObj->setObjectName(QStringLiteral("pcObj"));
  auto* objPage = new QWidget;
  auto* objLayout = new QVBoxLayout(objPage);
  objLayout->setContentsMargins(0, 0, 0, 0);
  pcObj->addTab(objPage, obj->Capt2());
  WinTblObj = new TWinTblObj(this, objPage);
  WinTblObj->setObjectName(QStringLiteral("WinTblObj"));
  objLayout->addWidget(WinTblObj);
  // The object grid is given no link: it is the master list with no parent row, unlike the grids
  // below, which get a link here and a parent id only when an object is focused.
  WinTblObj->InitBySId(obj, nullptr, QStringLiteral("Obj"));
  // History outlives switching it off: the deletions of any object can be looked at.
  WinTblObj->WinToolBar->AddBtn(btOther, QStringLiteral("История удалений"), [this] {
    if (WinTblObj->CurrentObj) TWinHist::ShowDeletions(this, *WinTblObj->CurrentObj);
  });
  WinTblObj->OnChangeFocus = [this] { ObjFocusChanged(); };
  WinTblObj->OnChangeData = [this](TWinTbl* ASender) { ObjDataChanged(ASender); };
  WinTblObj->Open();

  pc = new QTabWidget(sp);
  pc->setObjectName(QStringLiteral("pc"));
  sp->addWidget(pcObj);
  sp->addWidget(pc);
  // Stretch 0 for the object list and 1 for the pages: a wider window widens the pages, not the
  // list.
  sp->setStretchFactor(0, 0);
  sp->setStretchFactor(1, 1);

  // Fields.
  TObjLink* fldLink = ChildLink(obj, "FLD");
  QWidget* page = AddPage(fldLink, false, "tsFld");
  WinTblFld = AddGrid<TWinTblFld>(page, fldLink, QStringLiteral("Fld"), "WinTblFld");
  WinTblFld->OnChangeData = [this](TWinTbl*) { FldDataChanged(); };
  page->layout()->addWidget(WinTblFld);

  // Links in which the object is the parent, with the layouts of the link's rows.
  TObjLink* childLink = DepLink(dep, "OBJ_ID");
  page = AddPage(childLink, true, "tsChildLink");
  WinTblDepChildObj =
      AddGrid<TWinTblDepChild>(page, childLink, QStringLiteral("ChildLink"), "WinTblDepChildObj");
  WinTblDepChildObj->OnChangeFocus = [this] { ChildLinkFocusChanged(); };
  WinTblDepChildObj->OnChangeData = [this](TWinTbl*) { ChildLinkDataChanged(); };
  // WinTblChildTbl lists the layouts of the focused DEP row, so its parent id comes from
  // WinTblDepChildObj in ChildLinkFocusChanged, not from the focused object.
  WinTblChildTbl = AddGrid(page, ChildLink(dep, "TBL"), QStringLiteral("Tbl"), "WinTblChildTbl");
  WinTblChildTbl->OnChangeFocus = [this] { ChildTblFocusChanged(); };
  TblTreeChild = new TWinTreeTbl(this, page);
  TblTreeChild->setObjectName(QStringLiteral("TblTreeChild"));
  // The grids get heights 150 and 100; the 0 given for the tree is never used, since Split gives
  // the last part 1000 and the stretch.
  Split(page, {{WinTblDepChildObj, 150}, {WinTblChildTbl, 100}, {TblTreeChild, 0}});

  // Links in which the object is the child: shown, never edited here.
  TObjLink* parentLink = DepLink(dep, "FLD_ID");
  page = AddPage(parentLink, true, "tsParentLink");
  WinTblParent = new TWinTblDepParent(this, page);
  WinTblParent->setObjectName(QStringLiteral("WinTblParent"));
  WinTblParent->InitBySId(nullptr, parentLink, QStringLiteral("ParentLink"));
  for (TBtnType type : {btAdd, btEdit, btDel}) {
    // The button is used without a null check, so this grid's tool bar must carry add, edit and
    // delete buttons.
    TWinToolBtn* btn = WinTblParent->WinToolBar->GetByBtnType(type);
    btn->SetEnabled(false);
    btn->AlwaysDisable = true;
  }
  page->layout()->addWidget(WinTblParent);

  // Cards with the card designer.
  TObjLink* cardLink = ChildLink(obj, "CARD");
  page = AddPage(cardLink, false, "tsCard");
  WinTblCard = AddGrid(page, cardLink, QStringLiteral("Card"), "WinTblCard");
  WinTblCard->OnChangeFocus = [this] { CardFocusChanged(); };
  WinCardConf = new TWinCardConf(this, page);
  // The splitter takes the designer's Panel; the designer object itself is deleted in this
  // window's destructor.
  Split(page, {{WinTblCard, 100}, {WinCardConf->Panel, 0}});

  // Table layouts with the layout designer.
  TObjLink* tblLink = ChildLink(obj, "TBL");
  page = AddPage(tblLink, false, "tsTbl");
  WinTblTbl = AddGrid(page, tblLink, QStringLiteral("Tbl"), "WinTblTbl");
  WinTblTbl->OnChangeFocus = [this] { TblFocusChanged(); };
  TblTree = new TWinTreeTbl(this, page);
  TblTree->setObjectName(QStringLiteral("TblTree"));
  Split(page, {{WinTblTbl, 100}, {TblTree, 0}});

  // Detail books with the checklist of the detail links.
  TObjLink* detLink = ChildLink(obj, "DETBOOK");
  page = AddPage(detLink, false, "tsDetBook");
  WinTblDetBook = AddGrid(page, detLink, QStringLiteral("DetBook"), "WinTblDetBook");
  WinTblDetBook->OnChangeFocus = [this] { DetBookFocusChanged(); };
  WinDetCheckList = new TWinDetCheckList(this, page);
  Split(page, {{WinTblDetBook, 100}, {WinDetCheckList, 0}});

  // The window is resized before the splitter sizes are set, so width() below is already 900 and
  // the pages get 900 minus the list's share.
  resize(900, 560);
  // The object list starts wide enough for its tool bar and both columns, which 200 pixels cut;
  // the splitter still narrows it.
  const QTableView* vt = WinTblObj->vt;
  // For a header 300 wide, a scroll bar hint of 17 and a frame of 1 this gives 300 + 17 + 2 + 8 =
  // 327, which wins over 200 unless the tab widget asks for more.
  const int listWidth = vt->horizontalHeader()->length() +
                        vt->verticalScrollBar()->sizeHint().width() + 2 * vt->frameWidth() + 8;
  const int left = std::max({200, pcObj->sizeHint().width(), listWidth});
  sp->setSizes({left, width() - left});
  // Not shown yet: the grid takes the focus as the window is shown.
  WinTblObj->vt->setFocus();
}

TMDIConfig::~TMDIConfig() {
  // The object grid is closed before anything it feeds is deleted.
  WinTblObj->Close();
  // The card designer goes before the grids; its destructor deletes its own panel, which sits
  // inside the cards page.
  delete WinCardConf;
  // The grids point into the catalogue and into the panes next to them: they go in the order
  // the panes depend on each other, before Qt frees what is left.
  for (QWidget* w : std::initializer_list<QWidget*>{
           WinDetCheckList, WinTblDetBook, TblTreeChild, WinTblChildTbl, WinTblParent,
           WinTblDepChildObj, WinTblCard, TblTree, WinTblTbl, WinTblFld, WinTblObj})
    delete w;
}

// With ALinkCapt set and an empty link caption the tab falls back to the child object's Capt;
// without ALinkCapt it is Capt2 whatever the link's caption says.
QWidget* TMDIConfig::AddPage(TObjLink* ALink, bool ALinkCapt, const char* AName) {
  auto* page = new QWidget;
  page->setObjectName(QString::fromLatin1(AName));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  const TObj* child = ALink->ChildFld()->Obj();
  QString caption = ALinkCapt && !ALink->Capt().isEmpty() ? ALink->Capt() : QString();
  if (caption.isEmpty()) caption = ALinkCapt ? child->Capt() : child->Capt2();
  pc->addTab(page, caption);
  return page;
}

template <class TGrid>
TGrid* TMDIConfig::AddGrid(QWidget* APage, TObjLink* ALink, const QString& ATblSId,
                           const char* AName) {
  // The window is the grid's owner and APage its parent, but no layout takes it: callers add it to
  // the page or pass it to Split.
  auto* grid = new TGrid(this, APage);
  grid->setObjectName(QString::fromLatin1(AName));
  grid->InitBySId(nullptr, ALink, ATblSId);
  return grid;
}

// Every part but the last gets stretch 0 and its given height; the last gets stretch 1 and a
// nominal 1000 so it takes the surplus.
QSplitter* TMDIConfig::Split(QWidget* APage, const std::vector<std::pair<QWidget*, int>>& AParts) {
  auto* sp = new QSplitter(Qt::Vertical, APage);
  sp->setChildrenCollapsible(false);
  QList<int> sizes;
  for (int i = 0; i < static_cast<int>(AParts.size()); ++i) {
    const auto& [part, height] = AParts[i];
    sp->addWidget(part);
    // The grids keep their heights; the last part takes what a taller window adds.
    const bool last = i + 1 == static_cast<int>(AParts.size());
    sp->setStretchFactor(i, last ? 1 : 0);
    sizes << (last ? 1000 : height);
  }
  sp->setSizes(sizes);
  APage->layout()->addWidget(sp);
  return sp;
}

QWidget* TMDIConfig::Pane(const char* AName) {
  auto* pane = new QWidget;
  pane->setObjectName(QString::fromLatin1(AName));
  return pane;
}

// The designers are asked while FObjId is still the old row, so a failed save puts the focus back
// on the object whose work is unsaved; only after that does FObjId advance.
void TMDIConfig::ObjFocusChanged() {
  if (FRestoring) return;
  const Variant id = WinTblObj->RecId();
  // The link's layout designer stays bound to its layout: it follows its own grids.
  AskSave({[this] { TblTree->AskSave(); }, [this] { WinDetCheckList->AskSave(); }}, WinTblObj,
          FObjId);
  FObjId = id;
  // WinTblChildTbl is not in this list: its parent id is a child link's id, set in
  // ChildLinkFocusChanged.
  TWinTbl* const bound[] = {WinTblFld,  WinTblDepChildObj, WinTblParent,
                            WinTblCard, WinTblTbl,         WinTblDetBook};
  // With no object focused every bound grid is closed and the trees and checklist are unbound;
  // nothing is reopened.
  if (id.isNull()) {
    for (TWinTbl* grid : bound) grid->Close();
    TblTree->Init(nullptr);
    TblTree->SetTblId(Variant::Null());
    WinDetCheckList->SetObj(nullptr);
    WinDetCheckList->SetDetBookId(Variant::Null());
    return;
  }
  for (TWinTbl* grid : bound) {
    grid->Close();
    grid->SetParentId(id);
    grid->Open();
    // The layout tree is rebuilt on the object right after its grid reopens, with no layout chosen
    // until TblFocusChanged sets one.
    if (grid == WinTblTbl) {
      TblTree->Init(WinTblObj->CurrentObj);
      TblTree->SetTblId(Variant::Null());
    }
  }
  WinDetCheckList->SetObj(WinTblObj->CurrentObj);
  WinDetCheckList->SetDetBookId(Variant::Null());
}

// The outside listener hears of the change first; then both designers catch up, and the field grid
// is reopened on the focused object, staying closed when no row is focused.
void TMDIConfig::ObjDataChanged(TWinTbl* ASender) {
  if (OnObjChangeData) OnObjChangeData(ASender);
  RefreshTblTree();
  // A changed object may have changed its fields: the card is shown anew.
  RefreshCardConf();
  WinTblFld->Close();
  if (!WinTblObj->RecId().isNull()) {
    WinTblFld->SetParentId(WinTblObj->RecId());
    WinTblFld->Open();
  }
}

// FChildLinkId holds the previous link, so a failed save of the link's layout tree puts
// WinTblDepChildObj back there. The link is looked up by id among the focused object's child
// links; with no object or no such link the tree gets null.
void TMDIConfig::ChildLinkFocusChanged() {
  if (FRestoring) return;
  const Variant id = WinTblDepChildObj->RecId();
  AskSave({[this] { TblTreeChild->AskSave(); }}, WinTblDepChildObj, FChildLinkId);
  FChildLinkId = id;
  WinTblChildTbl->Close();
  if (id.isNull()) {
    TblTreeChild->Init(nullptr);
  } else {
    TObjLink* link =
        WinTblObj->CurrentObj ? WinTblObj->CurrentObj->ChildList.GetById(VarAsInt(id)) : nullptr;
    TblTreeChild->Init(link ? link->ChildFld()->Obj() : nullptr);
    WinTblChildTbl->SetParentId(id);
    WinTblChildTbl->Open();
  }
  // The layout choice is cleared on both branches; ChildTblFocusChanged chooses it again.
  TblTreeChild->SetTblId(Variant::Null());
}

void TMDIConfig::ChildTblFocusChanged() {
  if (FRestoring) return;
  // The tree's current TblId is the row to go back to, since its unsaved layout belongs to that
  // row.
  AskSave({[this] { TblTreeChild->AskSave(); }}, WinTblChildTbl, TblTreeChild->TblId());
  TblTreeChild->SetTblId(WinTblChildTbl->RecId());
}

void TMDIConfig::TblFocusChanged() {
  if (FRestoring) return;
  AskSave({[this] { TblTree->AskSave(); }}, WinTblTbl, TblTree->TblId());
  TblTree->SetTblId(WinTblTbl->RecId());
}

void TMDIConfig::DetBookFocusChanged() {
  if (FRestoring) return;
  AskSave({[this] { WinDetCheckList->AskSave(); }}, WinTblDetBook, WinDetCheckList->DetBookId());
  WinDetCheckList->SetDetBookId(WinTblDetBook->RecId());
}

// Runs the asks in order and stops at the first that throws. FRestoring is set only around
// SetRecId, so the focus handler that call triggers returns at once; it is cleared on both paths
// before the save's exception, or SetRecId's own if that fails too, is rethrown.
void TMDIConfig::AskSave(std::initializer_list<std::function<void()>> ADesigners, TWinTbl* AGrid,
                         const Variant& ARow) {
  try {
    for (const auto& ask : ADesigners) ask();
  } catch (...) {
    FRestoring = true;
    try {
      AGrid->SetRecId(ARow);
    } catch (...) {
      FRestoring = false;
      throw;
    }
    FRestoring = false;
    throw;
  }
}

// The tree is rebuilt on the current object and SetTblId gets the tree's own TblId, so the same
// layout is shown again.
void TMDIConfig::RefreshTblTree() {
  AskSave({[this] { TblTree->AskSave(); }}, WinTblTbl, TblTree->TblId());
  TblTree->Init(WinTblObj->CurrentObj);
  TblTree->SetTblId(TblTree->TblId());
}

// asked turns true only after the fourth AskSave returns; if any of them throws, it stays false
// and the close is ignored.
void TMDIConfig::closeEvent(QCloseEvent* AEvent) {
  bool asked = false;
  Guarded([this, &asked] {
    WinCardConf->AskSave();
    TblTree->AskSave();
    TblTreeChild->AskSave();
    WinDetCheckList->AskSave();
    asked = true;
  })();
  if (!asked) {
    AEvent->ignore();
    return;
  }
  TMDI::closeEvent(AEvent);
}

void TMDIConfig::CardFocusChanged() {
  if (FRestoring) return;
  RefreshCardConf();
}

// The designer's current card id is the row to restore on a failed save; SetCardId asks again, but
// AskSave has cleared FModified, so that second ask is silent.
void TMDIConfig::RefreshCardConf() {
  AskSave({[this] { WinCardConf->AskSave(); }}, WinTblCard, WinCardConf->CardId());
  WinCardConf->SetCardId(WinTblCard->RecId());
}

// Does nothing with no object focused or a closed grid. For a grid on row 7 of object 3, it
// closes, reopens on object 3 and focuses row 7 again.
void TMDIConfig::Reopen(TWinTbl* AGrid) {
  const Variant id = WinTblObj->RecId();
  if (id.isNull() || !AGrid->Model->Active()) return;
  const Variant focused = AGrid->RecId();
  AGrid->Close();
  AGrid->SetParentId(id);
  AGrid->Open();
  if (!focused.isNull()) AGrid->SetRecId(focused);
}

// WinTblParent and WinTblDepChildObj reopen only when they are already open, as Reopen checks
// Active.
void TMDIConfig::FldDataChanged() {
  RefreshTblTree();
  // A new field is offered on the card at once.
  RefreshCardConf();
  Reopen(WinTblParent);
  Reopen(WinTblDepChildObj);
}

// The checklist is rebound to the object and its current detail book chosen again; WinTblDetBook
// is the row to restore if saving the checklist fails. Fields and parent links reopen only when
// already open.
void TMDIConfig::ChildLinkDataChanged() {
  AskSave({[this] { WinDetCheckList->AskSave(); }}, WinTblDetBook, WinDetCheckList->DetBookId());
  WinDetCheckList->SetObj(WinTblObj->CurrentObj);
  WinDetCheckList->SetDetBookId(WinDetCheckList->DetBookId());
  Reopen(WinTblFld);
  Reopen(WinTblParent);
}
