/*
 * Builds and runs the dialog in which one record of an object is viewed or edited. The constructor
 * only stores the windows and a card definition. One of the Init... calls loads the layout, and
 * BuildForm then lays out the attribute panel, an optional detail splitter and the OK/Cancel row.
 * "ОК" posts the attribute panel inside a write bracket, after which AfterPost clears the new and
 * modified state and reports through OnCardChange. "Отмена" and the close box both go through
 * btCancelClick, which aborts on a "No". CreateWinCard picks the card class from the registry
 * first and then by table name, refusing schema rows on the second path; ShowRecordCard and
 * InputStrCard wrap the common modal uses.
 */
#include "ui/wincard.h"

#include <QLabel>
#include <QResizeEvent>
#include <QSplitter>

#include "db/tdb.h"
#include "db/utils.h"
#include "layouts/card.h"
#include "meta/obj.h"
#include "records/atr.h"
#include "records/writebracket.h"
#include "ui/application.h"
#include "ui/cardsnap.h"
#include "ui/dialogs.h"
#include "ui/gridcommands.h"
#include "ui/winatr.h"
#include "ui/winbtns.h"
#include "ui/winctrltree.h"
#include "ui/windet.h"
#include "ui/winhist.h"

namespace {

// Builds a card of subclass T from the same four arguments and returns it as the base pointer, so
// every branch of CreateWinCard has one return type.
template <class T>
std::unique_ptr<TWinCard> Make(QWidget* AOwner, QWidget* AParentPosition, TObj* AObj,
                               QWidget* AParent) {
  return std::make_unique<T>(AOwner, AParentPosition, AObj, AParent);
}

// A card without record whose "ОК" first runs a check that may keep it open.
class TWinCardChecked : public TWinCard {
 public:
  using TWinCard::TWinCard;
  std::function<void()> OnCheck;

 protected:
  // If OnCheck raises, the exception leaves before the base handler runs. These cards have no
  // object, so the base handler itself returns at once and saves nothing.
  void btOkClick() override {
    if (OnCheck) OnCheck();
    TWinCard::btOkClick();
  }
};

}  // namespace

// With a parent container the dialog becomes a plain child widget of that container; without one
// it is a top-level dialog whose parent is AOwner.
TWinCard::TWinCard(QWidget* AOwner, QWidget* AParentPosition, TObj* AObj, QWidget* AParent)
    : QDialog(AParent ? AParent : AOwner, AParent ? Qt::Widget : Qt::Dialog),
      Owner(AOwner),
      ParentPosition(AParentPosition),
      Parent(AParent),
      Card(std::make_unique<TCard>(AObj)),
      IBSQLC(DB->CreateIBSQLC()) {
  Card->RaiseLoad = true;
}

TWinCard::~TWinCard() {
  // The attribute panel's nodes refer to the controls and the card definition.
  WinAtr.reset();
}

void TWinCard::InitById(int ACardId) {
  Card->LoadById(ACardId);
  BuildForm();
}

void TWinCard::InitBySId(const QString& ACardSId) {
  Card->LoadBySId(ACardSId);
  BuildForm();
}

// UserId is stored before loading because BuildForm's CreateWinDetBook passes it to the detail
// book. InitById and InitBySId leave it unassigned, so the book then gets 0.
void TWinCard::InitByUser(int AUserId) {
  UserId = AUserId;
  Card->LoadByUser(AUserId);
  BuildForm();
}

void TWinCard::Init() {
  InitByUser(DB->CurrentUserId);
}

// The attribute panel takes the designed width and height. WinAtr is created before the detail
// book, and the book's callbacks use WinAtr later.
void TWinCard::BuildForm() {
  const int width = Card->Width();
  const int heightAtr = Card->HeightAtr();
  AtrPanel = new QWidget(this);
  AtrPanel->setObjectName(QStringLiteral("AtrPanel"));
  AtrPanel->setGeometry(0, 0, width, heightAtr);
  if (Card->Obj()) setWindowTitle(Card->Obj()->Capt());
  if (!Parent)
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  CreateWinAtr();
  CreateWinDetBook();
  int heightDet = 0;
  // With NoDetail, or a book that has no pages, the book is deleted and heightDet stays 0. Sp then
  // stays null, and resizeEvent and SnapCardHeight read that as "no splitter".
  if (NoDetail || !WinDetBook->pc) {
    // Deleting through the QPointer nulls WinDetBook, so the later checks of WinDetBook in
    // SetRecId skip it.
    delete WinDetBook.data();
  } else {
    Sp = new QSplitter(Qt::Vertical, this);
    Sp->setObjectName(QStringLiteral("Sp"));
    Sp->setChildrenCollapsible(false);
    Sp->addWidget(AtrPanel);
    Sp->addWidget(WinDetBook);
    // For example, HeightAtr 300, HeightDet 200 and a handle of 5 give a splitter 505 high, split
    // as {300, 200}.
    heightDet = Card->HeightDet() + Sp->handleWidth();
    Sp->setGeometry(0, 0, width, heightAtr + heightDet);
    Sp->setSizes({heightAtr, Card->HeightDet()});
    // The fields' panel keeps its designed height; a taller or shorter card changes the details.
    Sp->setStretchFactor(0, 0);
    Sp->setStretchFactor(1, 1);
    // After a drag, the upper pane is moved to the position SnapCardSplitter returns. The lower
    // pane takes what is left of the splitter's height after the handle.
    connect(Sp, &QSplitter::splitterMoved, this, [this](int APos) {
      const int snapped = SnapCardSplitter(APos);
      if (snapped != APos) Sp->setSizes({snapped, Sp->height() - snapped - Sp->handleWidth()});
    });
    WinDetBook->EnableAddBtn();
    WinDetBook->OnNewRecord = [this](TWinDet*) { DetNewRecord(); };
    WinDetBook->OnAfterChange = [this](TWinDet*) { DetAfterChange(); };
  }
  if (Card->Obj()) AddCardPrintCommands(*this);
  WinBotBtns = new TWinBotBtns(this, this);
  WinBotBtns->SetShowLine(true);
  WinBotBtns->AddOkCancel([this] { btOkClick(); }, [this] { btCancelClick(); });
  // A window manager snaps interactive resizing to the card's grid.
  setBaseSize(0, 16 + WinBotBtns->Height());
  setSizeIncrement(8, 22);
  // The window starts at the designed size: the panel, the details with their handle, and the
  // button row.
  resize(width, heightAtr + heightDet + WinBotBtns->Height());
  // An embedded card is simply shown. A free-standing card is only centred over ParentPosition
  // here; ShowModalCard runs it later.
  if (Parent)
    show();
  else
    CenterFormOnControl(ParentPosition, this);
}

void TWinCard::CreateWinDetBook() {
  WinDetBook = new TWinDetBook(Owner, this);
  if (Card->Obj()) WinDetBook->Init(Card->Obj(), UserId.isAssigned() ? VarAsInt(UserId) : 0);
}

void TWinCard::DetNewRecord() {
  // A new record is posted first, so that RecId has an id under which the new detail is filed.
  if (WinAtr->Atr->New) btOkClick();
  WinDetBook->SetParentId(RecId());
  WinDetBook->Open();
}

void TWinCard::DetAfterChange() {
  WinAtr->RefreshArgFlieds();
}

void TWinCard::CreateWinAtr() {
  WinAtr = std::make_unique<TWinAtr>(this, AtrPanel);
  WinAtr->Init(Card.get());
}

void TWinCard::resizeEvent(QResizeEvent* AEvent) {
  QDialog::resizeEvent(AEvent);
  // Resize events can arrive before BuildForm has created the button row; layout needs its height.
  if (!WinBotBtns) return;
  const int b = WinBotBtns->Height();
  if (isWindow()) {
    // Only a top-level window snaps to the card grid. The height rule takes the button row into
    // account and whether there is a splitter.
    const QSize snapped(SnapCardWidth(0, width()), SnapCardHeight(0, height(), b, Sp != nullptr));
    // The window is resized only to a different, usable size: a positive width and a height taller
    // than the buttons. The resize brings a new event, whose size then already matches.
    if (snapped != size() && snapped.width() > 0 && snapped.height() > b) resize(snapped);
  }
  // A resize asked for while the window is being shown brings no event of its own: the panels
  // and the button row follow the size the window ends with, or a strip stays empty below.
  QWidget* upper = Sp ? static_cast<QWidget*>(Sp) : AtrPanel;
  upper->setGeometry(0, 0, width(), height() - b);
  WinBotBtns->setGeometry(0, height() - b, width(), b);
}

int TWinCard::HeightAtr() const {
  return AtrPanel ? AtrPanel->height() : 0;
}

int TWinCard::RecId() const {
  return WinAtr->RecId();
}

void TWinCard::SetRecId(int AId) {
  WinAtr->SetRecId(AId);
  // A record of an object that keeps its history offers it.
  TObj* obj = Card->Obj();
  // Only free-standing cards of objects that keep history get the button.
  if (!Parent && obj && obj->Hist() && WinBotBtns) {
    // The buttons are scanned by their text, so that a repeated SetRecId does not add a second
    // "История" button.
    bool present = false;
    for (int i = 0; i < WinBotBtns->Count(); ++i)
      present = present || WinBotBtns->Items(i)->text() == QStringLiteral("История");
    if (!present)
      WinBotBtns->AddButton(
          QStringLiteral("История"),
          [this, obj] { TWinHist::ShowRecord(this, *obj, WinAtr->Atr->RecId()); }, 0, baLeft,
          btNone);
  }
  // The detail tabs follow the record: they are filed under AId and reopened.
  if (WinDetBook) {
    WinDetBook->SetParentId(AId);
    WinDetBook->Open();
  }
}

void TWinCard::InitDefaultValues(TObjLink* AObjLink, const Variant& AParentId) {
  WinAtr->InitDefaultValues(AObjLink, AParentId);
}

int TWinCard::ShowModalCard() {
  return ExecModal(*this);
}

void TWinCard::btOkClick() {
  // With NoPost, or with no object, nothing is saved and AfterPost is not called.
  if (NoPost || !Card->Obj()) return;
  {
    TWriteBracket bracket;
    // If Post raises, Commit is never reached and the exception leaves before AfterPost.
    WinAtr->Post();
    bracket.Commit();
  }
  AfterPost();
}

void TWinCard::AfterPost() {
  // The new flag is read before it is reset, so that the report and ReadAccValues still see
  // whether the record was inserted.
  const bool wasNew = WinAtr->Atr->New;
  WinAtr->Atr->New = false;
  WinAtr->Atr->SetModifiedFalse();
  if (wasNew) WinAtr->Atr->ReadAccValues();
  if (OnCardChange) OnCardChange(WinAtr->RecId(), wasNew);
}

void TWinCard::btCancelClick() {
  // Nothing is asked when NoCancel is set or nothing was changed; returning normally lets reject
  // close the card.
  if (NoCancel || !WinAtr->Modified()) return;
  if (MsgDlgPos(QStringLiteral("Отменить изменения?"), TMsgDlgType::Confirmation,
                TMsgDlgBtn::Yes | TMsgDlgBtn::No, this) != mrYes)
    Abort();
}

void TWinCard::reject() {
  // Answered No (the silent abort) or failed: the card stays open.
  bool confirmed = false;
  // If btCancelClick raises, the line that sets confirmed is not reached, so done is skipped and
  // the card stays open.
  Guarded([this, &confirmed] {
    btCancelClick();
    confirmed = true;
  })();
  if (confirmed) done(mrCancel);
}

void TWinCard::DropEdits() {
  // done() closes without reject(), so nothing is asked.
  done(mrCancel);
}

void TWinCard::DisableNotFilterFields() {
  WinAtr->DisableNotFilterFields();
}

void TWinCard::SetAllowGrayed(bool AValue) {
  WinAtr->SetAllowGrayed(AValue);
}

// Adds the button on the left; it clears every value on the attribute panel.
void TWinCard::AddClearButton() {
  WinBotBtns->AddButton(
      QStringLiteral("Очистить"), [this] { WinAtr->ClearValues(); }, 0, baLeft, btClear);
}

// These overrides differ only in the class of the attribute panel they create.
void TWinCardUsr::CreateWinAtr() {
  WinAtr = std::make_unique<TWinAtrUsr>(this, AtrPanel);
  WinAtr->Init(Card.get());
}

void TWinCardCard::CreateWinAtr() {
  WinAtr = std::make_unique<TWinAtrCard>(this, AtrPanel);
  WinAtr->Init(Card.get());
}

void TWinCardTbl::CreateWinAtr() {
  WinAtr = std::make_unique<TWinAtrTbl>(this, AtrPanel);
  WinAtr->Init(Card.get());
}

void TWinCardDetBook::CreateWinAtr() {
  WinAtr = std::make_unique<TWinAtrDetBook>(this, AtrPanel);
  WinAtr->Init(Card.get());
}

void CheckSchemaRowsWritable(const TObj* AObj, QWidget* AControl) {
  // A row of these is a table, a column, a foreign key or what a generated key says on
  // delete: written or deleted as a plain row the schema would not follow it.
  const QString table = AObj ? AObj->Table() : QString();
  // Nothing happens for any other table, or when there is no object, because the table is then
  // empty.
  for (const char* ddl : {"OBJ", "FLD", "DEP", "FKRULE"})
    if (table == QLatin1String(ddl))
      RaiseExceptionPosFmt(QStringLiteral("Записи объекта \"%s\" задают структуру базы данных: "
                                          "здесь их нельзя ни изменить, ни удалить."),
                           {AObj->Capt2()}, AControl);
}

TRegistry<TWinCardCreator>& WinCardRegistry() {
  static TRegistry<TWinCardCreator> registry;
  return registry;
}

// A registered creator takes precedence and skips the schema check. Otherwise the check runs
// first, and then the table name picks the class. Any other table, or no object, gives the plain
// card.
std::unique_ptr<TWinCard> CreateWinCard(QWidget* AOwner, QWidget* AParentPosition, TObj* AObj,
                                        QWidget* AParent) {
  const QString table = AObj ? AObj->Table() : QString();
  if (const TWinCardCreator* creator = WinCardRegistry().Find(table))
    return (*creator)(AOwner, AParentPosition, AObj, AParent);
  CheckSchemaRowsWritable(AObj, AParentPosition);
  if (table == QLatin1String("USR"))
    return Make<TWinCardUsr>(AOwner, AParentPosition, AObj, AParent);
  if (table == QLatin1String("CARD"))
    return Make<TWinCardCard>(AOwner, AParentPosition, AObj, AParent);
  if (table == QLatin1String("TBL"))
    return Make<TWinCardTbl>(AOwner, AParentPosition, AObj, AParent);
  if (table == QLatin1String("DETBOOK"))
    return Make<TWinCardDetBook>(AOwner, AParentPosition, AObj, AParent);
  return Make<TWinCard>(AOwner, AParentPosition, AObj, AParent);
}

int ShowRecordCard(QWidget* AOwner, QWidget* AParentPosition, TObj* AObj, const Variant& AId,
                   TCardChange AOnCardChange, TObjLink* AObjLink, const Variant& AParentId) {
  // Init has to build the form before SetRecId or InitDefaultValues, because both of them use
  // WinAtr. The unique_ptr destroys the card when the function returns.
  std::unique_ptr<TWinCard> card = CreateWinCard(AOwner, AParentPosition, AObj);
  card->Init();
  if (AId.isAssigned())
    card->SetRecId(static_cast<int>(AId.toInt()));
  else
    card->InitDefaultValues(AObjLink, AParentId);
  card->OnCardChange = std::move(AOnCardChange);
  return card->ShowModalCard();
}

bool InputStrCard(const QString& ACaption, QString& AValue, QWidget* AOwner,
                  QWidget* AParentPosition, const QString& ALabel,
                  const std::function<void(const QString& AValue)>& ACheck) {
  // A card on the stack with no object: its "ОК" saves nothing, and the text is read from the Name
  // control afterwards.
  TWinCardChecked card(AOwner, AParentPosition, nullptr);
  card.InitBySId(QStringLiteral("EditStr"));
  card.SetFormCapt(ACaption);
  TWinCtrlTree* name = card.WinAtr->GetWinCtrlTreeByCtrlTreeSId(QStringLiteral("Name"));
  // The EditStr layout must have a control with the SId "Name"; every later step uses it.
  if (!name) RaiseExceptionPos(QStringLiteral("InputStrCard: На карточке нет поля \"Name\"."));
  if (!ALabel.isEmpty() && name->LabelControl) {
    name->LabelControl->setText(ALabel);
    name->LabelControl->adjustSize();
  }
  // The check captures name and ACheck by reference. Both outlive the card, because the card is
  // local and modal.
  if (ACheck) card.OnCheck = [&] { ACheck(DB->VarToStrByFldType(name->GetValue(), ftString)); };
  name->SetValue(AValue);
  // The value put into the control starts out unmodified.
  name->SetModified(false);
  // Any result other than OK returns false and leaves AValue untouched.
  if (card.ShowModalCard() != mrOk) return false;
  AValue = DB->VarToStrByFldType(name->GetValue(), ftString);
  return true;
}
