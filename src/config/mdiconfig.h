#pragma once

#include <functional>

#include "config/windetchecklist.h"
#include "config/wintblfld.h"
#include "config/wintreetbl.h"
#include "ui/mdi.h"
#include "ui/wintbl.h"

class QSplitter;
class QTabWidget;
class QWidget;
class TObj;
class TObjLink;
class TWinTbl;
class TWinTblObj;
class TWinCardConf;

// The grids of the configurator's pages without behaviour of their own.
using TWinTblTbl = TWinTbl;
using TWinTblCard = TWinTbl;
using TWinTblDetBook = TWinTbl;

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
  TWinTreeTbl* TblTreeChild = nullptr;
  TWinTblDepParent* WinTblParent = nullptr;
  TWinTblCard* WinTblCard = nullptr;
  // The card designer of the focused card.
  TWinCardConf* WinCardConf = nullptr;
  TWinTblTbl* WinTblTbl = nullptr;
  TWinTreeTbl* TblTree = nullptr;
  TWinTblDetBook* WinTblDetBook = nullptr;
  TWinDetCheckList* WinDetCheckList = nullptr;
  // The object grid reported a change of the catalogue.
  std::function<void(QObject* ASender)> OnObjChangeData;

  QTabWidget* pcObj = nullptr;
  QTabWidget* pc = nullptr;

 protected:
  // Unsaved designer work is asked about before the window closes; a failed save keeps it open.
  void closeEvent(QCloseEvent* AEvent) override;

 private:
  // A page of the right-hand page control for the rows of ALink; its caption is the child
  // object's plural, or the link's caption when it has one and ALinkCapt is set.
  QWidget* AddPage(TObjLink* ALink, bool ALinkCapt, const char* AName);
  // A grid of the rows of ALink initialised with layout ATblSId on APage.
  template <class TGrid = TWinTbl>
  TGrid* AddGrid(QWidget* APage, TObjLink* ALink, const QString& ATblSId, const char* AName);
  // An upper grid of AHeight, a splitter and what fills the rest of APage.
  QSplitter* Split(QWidget* APage, const std::vector<std::pair<QWidget*, int>>& AParts);
  QWidget* Pane(const char* AName);

  void ObjFocusChanged();
  void ObjDataChanged(TWinTbl* ASender);
  void ChildLinkFocusChanged();
  // A field or a link was added, changed or deleted: a reference field is a link in which the
  // object is the child, a link's reference field may be one of the object's own.
  void FldDataChanged();
  void ChildLinkDataChanged();
  void ChildTblFocusChanged();
  void TblFocusChanged();
  void DetBookFocusChanged();
  void CardFocusChanged();
  // Asks each designer of ADesigners about its unsaved work before they are rebound. When a
  // save fails, AGrid's focus goes back to ARow, where the designer's work still belongs, and
  // the error travels on.
  void AskSave(std::initializer_list<std::function<void()>> ADesigners, TWinTbl* AGrid,
               const Variant& ARow);
  // The layout designer follows a change of the object's fields.
  void RefreshTblTree();
  // The card designer shows the focused card anew (asking about unsaved work first).
  void RefreshCardConf();
  // Set while a failed save puts a grid's focus back: that is no rebind.
  bool FRestoring = false;
  // The rows the designers were last bound through.
  Variant FObjId = Variant::Null();
  Variant FChildLinkId = Variant::Null();

  // Reopens AGrid on the focused object, keeping its focused row when it is still listed.
  void Reopen(TWinTbl* AGrid);
};
