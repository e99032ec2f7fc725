/*
 * Builds a card's detail grids, one tab per child link the user's detail book holds, each grid
 * showing the records of the parent record. TWinDetBook loads the links, creates a TWinDetTbl page
 * per link and forwards the pages' events with the page itself. SetParentId, Open, Close and
 * EnableAddBtn go to every page. A link's grid comes from a registry keyed by the link's SId, else
 * a plain TWinTbl.
 */
#include "ui/windet.h"

#include <QTabWidget>
#include <QVBoxLayout>

#include "layouts/detbook.h"
#include "meta/obj.h"
#include "ui/gridcommands.h"
#include "ui/wintbl.h"

TRegistry<TDetWinTblCreator>& DetWinTblRegistry() {
  // The registry is created on first use.
  static TRegistry<TDetWinTblCreator> registry;
  return registry;
}

std::unique_ptr<TWinTbl> CreateDetWinTbl(QWidget* AOwner, QWidget* AParent, TObjLink* AObjLink) {
  // Links without a registered creator get the plain grid.
  if (const TDetWinTblCreator* create = DetWinTblRegistry().Find(AObjLink->SId()))
    return (*create)(AOwner, AParent, AObjLink);
  return std::make_unique<TWinTbl>(AOwner, AParent);
}

TWinDetTbl::TWinDetTbl(QWidget* AOwner, QWidget* AParent) : Owner(AOwner), Parent(AParent) {}

TWinDetTbl::~TWinDetTbl() = default;

void TWinDetTbl::Init(TObjLink* AObjLink, int AUserId) {
  ObjLink = AObjLink;
  UserId = AUserId;
  WinTbl = CreateDetWinTbl(Owner, Parent, AObjLink);
  // When the user may not see the link, the grid is dropped and the sheet stays empty; every later
  // call skips this page.
  if (!WinTbl->InitByUser(nullptr, AObjLink, AUserId, false)) {
    WinTbl.reset();
    return;
  }
  // The layout is made only for a grid that stayed.
  auto* layout = new QVBoxLayout(Parent);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(WinTbl.get());
  AddWinTblCommands(*WinTbl);
  WinTbl->OnAddClick = [this] {
    if (OnNewRecord) OnNewRecord(this);
  };
  WinTbl->OnChangeData = [this](TWinTbl*) {
    if (OnAfterChange) OnAfterChange(this);
  };
}

void TWinDetTbl::SetParentId(int AId) {
  if (WinTbl) WinTbl->SetParentId(AId);
}

void TWinDetTbl::Open() {
  if (WinTbl) WinTbl->Open();
}

void TWinDetTbl::Close() {
  if (WinTbl) WinTbl->Close();
}

void TWinDetTbl::EnableAddBtn() {
  if (WinTbl) WinTbl->EnableAddBtn();
}

TWinDetBook::TWinDetBook(QWidget* AOwner, QWidget* AParent)
    : QWidget(AParent), Owner(AOwner), DetBook(std::make_unique<TDetBook>()) {}

TWinDetBook::~TWinDetBook() {
  // Pages first: their grids sit on the tab sheets.
  FPages.clear();
}

void TWinDetBook::LoadDetBook(TObj* AObj, int AUserId) {
  DetBook->RaiseLoad = false;
  DetBook->LoadByUser(AObj, AUserId);
}

void TWinDetBook::Init(TObj* AObj, int AUserId) {
  LoadDetBook(AObj, AUserId);
  UserId = AUserId;
  // Without links no tab widget is created.
  if (DetBook->ObjLinkList.Empty()) return;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  pc = new QTabWidget(this);
  pc->setObjectName(QStringLiteral("pc"));
  layout->addWidget(pc);
  for (TObjLink* link : DetBook->ObjLinkList) {
    auto* sheet = new QWidget(pc);
    pc->addTab(sheet, link->ChildFld()->Obj()->Capt2());
    // The page's grid is placed on its own tab sheet.
    auto page = std::make_unique<TWinDetTbl>(Owner, sheet);
    page->Init(link, AUserId);
    page->OnNewRecord = [this](TWinDet* APage) {
      if (OnNewRecord) OnNewRecord(APage);
    };
    page->OnAfterChange = [this](TWinDet* APage) {
      if (OnAfterChange) OnAfterChange(APage);
    };
    FPages.push_back(std::move(page));
  }
}

void TWinDetBook::Open() {
  for (auto& page : FPages) page->Open();
}

void TWinDetBook::Close() {
  for (auto& page : FPages) page->Close();
}

void TWinDetBook::EnableAddBtn() {
  for (auto& page : FPages) page->EnableAddBtn();
}

void TWinDetBook::SetParentId(int AId) {
  for (auto& page : FPages) page->SetParentId(AId);
}

void TWinDetBook::SetPagesEnabled(bool AValue) {
  if (pc) pc->setEnabled(AValue);
}
