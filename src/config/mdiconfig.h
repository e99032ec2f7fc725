#pragma once

#include <functional>

#include "ui/wintbl.h"

#include "ui/mdi.h"

class QSplitter;
class QTabWidget;
class QWidget;
class TObj;
class TObjLink;
class TWinTbl;
class TWinTblObj;

// The thin grid classes of the configurator's pages; the field and link grids get their own
// behaviour with the field and link cards.
using TWinTblFld = TWinTbl;
using TWinTblDepChild = TWinTbl;
using TWinTblTbl = TWinTbl;
using TWinTblCard = TWinTbl;
using TWinTblDetBook = TWinTbl;

// The links in which an object is the child: the link rows whose reference field belongs to
// the object (ParentId), read through the field's object column.
class TWinTblDepParent : public TWinTbl {
  Q_OBJECT
 public:
  using TWinTbl::TWinTbl;

 protected:
  void AfterInit() override;
};

// The configurator: the objects on the left; for the focused object its fields, child and
// parent links, cards, table layouts and detail books on six pages to the right.
class TMDIConfig : public TMDI {
  Q_OBJECT
 public:
  explicit TMDIConfig(QMdiArea* AOwner);
  ~TMDIConfig() override;

  TWinTblObj* WinTblObj = nullptr;
  TWinTblFld* WinTblFld = nullptr;
  TWinTblDepChild* WinTblDepChildObj = nullptr;
  TWinTblTbl* WinTblChildTbl = nullptr;
  // The layout designer of the focused link's layout (comes with the layout designer).
  QWidget* TblTreeChild = nullptr;
  TWinTblDepParent* WinTblParent = nullptr;
  TWinTblCard* WinTblCard = nullptr;
  // The card designer (comes with the card designer).
  QWidget* WinCardConf = nullptr;
  TWinTblTbl* WinTblTbl = nullptr;
  // The layout designer of the focused layout.
  QWidget* TblTree = nullptr;
  TWinTblDetBook* WinTblDetBook = nullptr;
  // The checklist of the detail links.
  QWidget* WinDetCheckList = nullptr;
  // The object grid reported a change of the catalogue.
  std::function<void(QObject* ASender)> OnObjChangeData;

  QTabWidget* pcObj = nullptr;
  QTabWidget* pc = nullptr;

 private:
  // A page of the right-hand page control for the rows of ALink; its caption is the child
  // object's plural, or the link's caption when it has one and ALinkCapt is set.
  QWidget* AddPage(TObjLink* ALink, bool ALinkCapt, const char* AName);
  // A grid of the rows of ALink initialised with layout ATblSId on APage.
  TWinTbl* AddGrid(QWidget* APage, TObjLink* ALink, const QString& ATblSId, const char* AName);
  // An upper grid of AHeight, a splitter and what fills the rest of APage.
  QSplitter* Split(QWidget* APage, const std::vector<std::pair<QWidget*, int>>& AParts);
  QWidget* Pane(const char* AName);

  void ObjFocusChanged();
  void ObjDataChanged(TWinTbl* ASender);
  void ChildLinkFocusChanged();
};
