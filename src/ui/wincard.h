#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "db/variant.h"
#include "ui/registry.h"

namespace fb {
class Statement;
}
class TCard;
class TObj;
class TObjLink;
class TWinAtr;
class TWinBotBtns;
class TWinDetBook;
class QSplitter;

// A record was saved: its id and whether it was inserted.
using TCardChange = std::function<void(int AId, bool ANew)>;

// The window in which one record is viewed, added or edited: the card's controls on the upper
// panel and the "ОК" / "Отмена" row. Free-standing it is a modal dialog placed over the
// control it was opened from; with a parent container it is embedded in it.
class TWinCard : public QDialog {
  Q_OBJECT
 public:
  // No window content yet: one of the Init... calls builds it. AObj may be none (cards
  // without object, found by SId).
  TWinCard(QWidget* AOwner, QWidget* AParentPosition, TObj* AObj, QWidget* AParent = nullptr);
  ~TWinCard() override;

  void InitById(int ACardId);
  void InitBySId(const QString& ACardSId);
  void InitByUser(int AUserId);
  // The card of the current user.
  virtual void Init();
  // Prepares a new record (as a child of AParentId through AObjLink when given).
  virtual void InitDefaultValues(TObjLink* AObjLink, const Variant& AParentId);

  int RecId() const;
  // Loads record AId and applies the read-only rules.
  void SetRecId(int AId);
  // Shows the card modally; 1 (OK) when it was closed with "ОК".
  int ShowModalCard();

  void DisableNotFilterFields();
  void SetAllowGrayed(bool AValue);
  void AddClearButton();
  void SetFormCapt(const QString& AValue) { setWindowTitle(AValue); }
  // Closes the card with Cancel, its edits dropped without a question (the program is ending).
  void DropEdits();

  int HeightAtr() const;

  QPointer<QWidget> Owner;
  QPointer<QWidget> ParentPosition;
  QPointer<QWidget> Parent;
  std::unique_ptr<TCard> Card;
  QWidget* AtrPanel = nullptr;
  std::unique_ptr<TWinAtr> WinAtr;
  TWinBotBtns* WinBotBtns = nullptr;
  // The record's detail tabs under a splitter; none when the card shows no details.
  QPointer<QSplitter> Sp;
  QPointer<TWinDetBook> WinDetBook;
  std::unique_ptr<fb::Statement> IBSQLC;
  Variant UserId;
  bool NoPost = false;
  bool NoCancel = false;
  bool NoDetail = false;
  TCardChange OnCardChange;

 protected:
  // Handler of "ОК": saves the record in one write bracket.
  virtual void btOkClick();
  virtual void btCancelClick();
  // Creates and initialises WinAtr; subclasses choose the panel class.
  virtual void CreateWinAtr();
  virtual void CreateWinDetBook();
  void resizeEvent(QResizeEvent* AEvent) override;
  // The title-bar close box (and whatever else rejects the dialog) asks what "Отмена" asks.
  void reject() override;
  // The record was saved: the card leaves the new state and reports the change.
  void AfterPost();

 private:
  void BuildForm();
  // A detail is about to be added: a new record is saved first. A detail changed: the values
  // computed from the details are re-read.
  void DetNewRecord();
  void DetAfterChange();
};

// Cards of catalogue rows whose panels have their own record editors.
class TWinCardUsr : public TWinCard {
  Q_OBJECT
 public:
  using TWinCard::TWinCard;

 protected:
  void CreateWinAtr() override;
};
class TWinCardCard : public TWinCard {
  Q_OBJECT
 public:
  using TWinCard::TWinCard;

 protected:
  void CreateWinAtr() override;
};
class TWinCardTbl : public TWinCard {
  Q_OBJECT
 public:
  using TWinCard::TWinCard;

 protected:
  void CreateWinAtr() override;
};
class TWinCardDetBook : public TWinCard {
  Q_OBJECT
 public:
  using TWinCard::TWinCard;

 protected:
  void CreateWinAtr() override;
};

// The card factory: the card class by the object's table. The cards of the configurator's
// objects, fields and links live above this folder; app registers them at start-up.
using TWinCardCreator = std::function<std::unique_ptr<TWinCard>(
    QWidget* AOwner, QWidget* AParentPosition, TObj* AObj, QWidget* AParent)>;
TRegistry<TWinCardCreator>& WinCardRegistry();
// Rows of the catalogue tables that make the schema (objects, fields, links, delete rules) are
// written and deleted only by the configurator's own cards and grids, which change the schema
// with them: the plain card and grid refuse them.
void CheckSchemaRowsWritable(const TObj* AObj, QWidget* AControl);
std::unique_ptr<TWinCard> CreateWinCard(QWidget* AOwner, QWidget* AParentPosition, TObj* AObj,
                                        QWidget* AParent = nullptr);

// Opens a record of AObj in the user's card, modally, as the grids do: record AId, or a new
// record (AId null) as a child of AParentId through AObjLink when given. Returns the card's
// modal result; AOnCardChange hears of every save.
int ShowRecordCard(QWidget* AOwner, QWidget* AParentPosition, TObj* AObj, const Variant& AId,
                   TCardChange AOnCardChange = {}, TObjLink* AObjLink = nullptr,
                   const Variant& AParentId = Variant::Null());

// Asks for one line of text on the "EditStr" card; true and the new text when closed with OK,
// AValue unchanged otherwise. ALabel, when given, replaces the label of the text; ACheck, when
// given, judges the text on "ОК" and keeps the card open by raising.
bool InputStrCard(const QString& ACaption, QString& AValue, QWidget* AOwner,
                  QWidget* AParentPosition, const QString& ALabel = QString(),
                  const std::function<void(const QString& AValue)>& ACheck = {});
