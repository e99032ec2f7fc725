#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "ui/registry.h"

class QTabWidget;
class TDetBook;
class TObj;
class TObjLink;
class TWinTbl;
class TWinDet;

using TDetNotify = std::function<void(TWinDet* ASender)>;

// One detail page under a card: the children of the record the card shows.
class TWinDet {
 public:
  virtual ~TWinDet() = default;
  virtual void SetParentId(int AId) = 0;
  virtual void Open() = 0;
  virtual void Close() = 0;
  virtual void EnableAddBtn() = 0;

  // A detail record is about to be added; a detail record was added, changed or deleted.
  TDetNotify OnNewRecord;
  TDetNotify OnAfterChange;
};

// A detail page holding a table grid of one child link; without a table layout for the user
// the page stays empty and ignores every operation.
class TWinDetTbl : public TWinDet {
 public:
  TWinDetTbl(QWidget* AOwner, QWidget* AParent);
  ~TWinDetTbl() override;

  void Init(TObjLink* AObjLink, int AUserId);
  void SetParentId(int AId) override;
  void Open() override;
  void Close() override;
  void EnableAddBtn() override;

  TObjLink* ObjLink = nullptr;
  int UserId = 0;
  QWidget* Owner;
  QWidget* Parent;  // the tab sheet
  std::unique_ptr<TWinTbl> WinTbl;
};

// The detail tabs under a card: one page per link of the detail book chosen for the object and
// user, captioned with the child object's plural caption.
class TWinDetBook : public QWidget {
  Q_OBJECT
 public:
  TWinDetBook(QWidget* AOwner, QWidget* AParent);
  ~TWinDetBook() override;

  virtual void LoadDetBook(TObj* AObj, int AUserId);
  virtual void Init(TObj* AObj, int AUserId);
  void Open();
  void Close();
  void EnableAddBtn();
  void SetParentId(int AId);
  // Enables or disables the tabs as a whole.
  void SetPagesEnabled(bool AValue);

  int Count() const { return static_cast<int>(FPages.size()); }
  TWinDet* Items(int AIndex) const { return FPages.at(static_cast<std::size_t>(AIndex)).get(); }

  QWidget* Owner;
  int UserId = 0;
  QTabWidget* pc = nullptr;  // none when the book has no links
  std::unique_ptr<TDetBook> DetBook;
  TDetNotify OnNewRecord;
  TDetNotify OnAfterChange;

 private:
  std::vector<std::unique_ptr<TWinDet>> FPages;
};

// The grid of a detail page by the link's SId: the deal links get their own grids, registered
// by a folder above this one; any other link gets a plain TWinTbl.
using TDetWinTblCreator =
    std::function<std::unique_ptr<TWinTbl>(QWidget* AOwner, QWidget* AParent, TObjLink* AObjLink)>;
TRegistry<TDetWinTblCreator>& DetWinTblRegistry();
std::unique_ptr<TWinTbl> CreateDetWinTbl(QWidget* AOwner, QWidget* AParent, TObjLink* AObjLink);
