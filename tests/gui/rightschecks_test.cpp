// The rights the core and the windows check, as the demo users meet them: a window offers only
// the commands the user's rights allow, and what it does not offer the core refuses by itself,
// with the window's own message, leaving the database as it was.
#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <functional>
#include <vector>

#include "db/utils.h"
#include "guitest.h"
#include "layouts/card.h"
#include "layouts/tbl.h"
#include "layouts/tree.h"
#include "meta/obj.h"
#include "support/expect.h"
#include "ui/tblmodel.h"
#include "ui/winatr.h"
#include "ui/winbtns.h"
#include "ui/wincard.h"
#include "ui/winctrltree.h"
#include "ui/windata.h"
#include "ui/windet.h"
#include "ui/winselval.h"
#include "ui/wintbl.h"

namespace {

// Fixture on a 900×600 demo main window. Each case logs in as a demo user, then either reads which
// toolbar commands a window enables or runs a core operation and returns its error text.
class RightsChecks : public DemoWindowTest {
 protected:
  RightsChecks() : DemoWindowTest(900, 600) {}
  void TearDown() override {
    // CloseData runs before the base fixture's teardown, so the data window and its model tester
    // are gone first.
    CloseData();
    DemoWindowTest::TearDown();
  }

  void CloseData() {
    // The tester watches the model owned by the data window, so it is dropped before that window
    // is deleted.
    Tester.reset();
    // Data is a QPointer. If the window was already destroyed, data() is null and the delete does
    // nothing.
    delete Data.data();
  }
  // The user's top-level data window of an object, open and shown.
  TWinData& OpenData(const char* ATable) {
    // Only one data window exists at a time: one left from an earlier call or case is closed
    // first.
    CloseData();
    Data = new TWinData(&Main, &Main);
    Data->setGeometry(0, 0, 900, 600);
    // Built for the object of ATable and the id of the user LoginAs made current, so its layout
    // belongs to whoever the case logged in as.
    Data->InitByUser(Obj(ATable), nullptr, DB->CurrentUserId, true);
    // In fatal mode any breach of the model contract stops the test at once. The tester is
    // attached before Open, so the rows the open inserts are checked too.
    Tester = std::make_unique<QAbstractItemModelTester>(
        Data->WinTbl->Model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    Data->show();
    Data->Open();
    return *Data;
  }
  static void FocusRecord(TWinTbl& AGrid, const Variant& AId) {
    // GotoEnd fetches every row first. Without it, a record past the rows already fetched would be
    // reported as not listed.
    AGrid.GotoEnd();
    for (int i = 0; i < AGrid.Count(); ++i)
      if (AGrid.Model->RecIdAt(i) == AId) {
        // ClearAndSelect with Rows makes this the only selected row and the current index, which
        // is what the caller's check of grid.RecId() reads.
        AGrid.vt->selectionModel()->setCurrentIndex(
            AGrid.Model->index(i, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return;
      }
    ADD_FAILURE() << "record " << AId.toString().toStdString() << " is not listed";
  }
  static QString Offered(const TWinToolBar& ABar, std::initializer_list<TBtnType> ATypes) {
    QString result;
    // One character per type, in the order given: '+' when that toolbar button is enabled, '-'
    // otherwise. For example, {btAdd, btDel} with only Add enabled gives "+-".
    for (TBtnType type : ATypes) result += ABar.GetByBtnType(type)->Enabled() ? '+' : '-';
    return result;
  }
  // "Добавить" and "Удалить" of the top-level window of ATable, with record AId focused (or
  // its first row); then the group commands when the window has a group tree.
  QString Commands(const char* ATable, const Variant& AId = Variant::Null()) {
    TWinData& data = OpenData(ATable);
    TWinTbl& grid = *data.WinTbl;
    // With a null AId, the record in the first row is used.
    const Variant id = AId.isNull() ? grid.Model->RecIdAt(0) : AId;
    // A record filed in a group is reached through its group.
    if (data.WinTreeGrp)
      data.SetRecId(id);
    else
      FocusRecord(grid, id);
    // Confirms the focus reached the record, so the commands read next reflect that record and not
    // another row.
    EXPECT_EQ(grid.RecId(), id);
    QString result = Offered(*grid.WinToolBar, {btAdd, btDel});
    // With a group tree the result reads "grid tree", for example "++ +-+": two characters for the
    // grid, a space, then Add, Edit and Delete of the tree's toolbar.
    if (data.WinTreeGrp)
      result += QStringLiteral(" ") + Offered(*data.WinTreeGrp->WinToolBar, {btAdd, btEdit, btDel});
    return result;
  }

  // Depth-first search from the root with an explicit stack. It returns the first item whose
  // caption matches, so with duplicate captions the stack order decides which one is found. When
  // none matches it records a failure and returns null.
  static TTreeItem* Group(TTree& ATree, const QString& ACapt) {
    std::vector<TTreeItem*> pending{ATree.RootTreeItem.get()};
    while (!pending.empty()) {
      TTreeItem* item = pending.back();
      pending.pop_back();
      if (item->Capt() == ACapt) return item;
      for (int i = 0; i < item->TreeItemList.Count(); ++i) pending.push_back(item->TreeItemList[i]);
    }
    ADD_FAILURE() << "no group " << ACapt.toStdString();
    return nullptr;
  }
  static QString RenameGroup(const char* ATable, const QString& ACapt) {
    // This helper and the two below each load a fresh TTree of the object, change it through the
    // core and return ErrorOf's text. The cases compare that text with noError or with a refusal.
    return ErrorOf([&] {
      TTree tree;
      tree.Load(Obj(ATable));
      TTreeItem* item = Group(tree, ACapt);
      // A missing group has already failed the test inside Group. Returning avoids dereferencing
      // null.
      if (!item) return;
      // The group becomes ACapt + " (новое)", so a later rename looking for the old caption would
      // no longer find it.
      item->SetCapt(ACapt + " (новое)");
      tree.Update(item);
    });
  }
  static QString AddGroup(const char* ATable, const QString& ACapt) {
    return ErrorOf([&] {
      TTree tree;
      tree.Load(Obj(ATable));
      auto item = tree.CreateTreeItem();
      item->SetCapt(ACapt);
      // The new item's ownership moves into the tree, under the root.
      tree.Add(tree.RootTreeItem.get(), std::move(item));
    });
  }
  static QString DeleteGroup(const char* ATable, const QString& ACapt) {
    return ErrorOf([&] {
      TTree tree;
      tree.Load(Obj(ATable));
      // When the group is not found, nothing is deleted; Group has already recorded the failure.
      if (TTreeItem* item = Group(tree, ACapt)) tree.Delete(item);
    });
  }
  // The stored groups of a hierarchy, and the group of every record filed in it.
  static QString Groups(const char* ATable) {
    // Returns SQL text, not a value. Used as a case's Kept, it yields one string with each row's
    // ID, name, LFT and RGT, ordered by ID, so any renamed, added, removed or renested group
    // changes it. coalesce keeps a null name from nulling the whole concatenation.
    return QString(
               "select list(%1_ID || ':' || coalesce(%1_NAME, '') || ':' || %1_LFT || ':' || "
               "%1_RGT, ' ') from (select * from %1 order by %1_ID)")
        .arg(ATable);
  }

  // The card of record AId opened in the card window: the error, and whether the record's
  // values reached the card.
  QString OpenCard(const char* ATable, const Variant& AId) {
    // The card window is created and initialised but never shown; SetRecId alone loads the record
    // into it.
    std::unique_ptr<TWinCard> card = CreateWinCard(&Main, &Main, Obj(ATable));
    card->Init();
    // A refusal becomes the error text. The loop below still checks whether any attribute received
    // a value.
    const QString error = ErrorOf([&] { card->SetRecId(VarAsInt(AId)); });
    // Any non-null attribute value appends " (показана)". A refused card that still got values
    // would therefore show both the error and the suffix.
    for (const auto& item : *card->WinAtr->Atr)
      if (!item->Value().isNull()) return error + " (показана)";
    return error;
  }

  static TWinCtrlTree* Control(QDialog& ACard, const char* AField) {
    auto* card = qobject_cast<TWinCard*>(&ACard);
    // These checks throw instead of asserting, because gtest's ASSERT macros only work in
    // functions returning void.
    if (!card) throw std::runtime_error("a card was expected");
    TWinCtrlTree* control = card->WinAtr->GetWinCtrlTreeByField(AField);
    if (!control) throw std::runtime_error(std::string("no control for ") + AField);
    return control;
  }
  static void PressOk(QDialog& ADialog) {
    // The card and the selection dialog each hold their own bottom buttons, so the call depends on
    // the dialog's type. Any other dialog is left unanswered.
    if (auto* card = qobject_cast<TWinCard*>(&ADialog))
      card->WinBotBtns->GetButton(btOk)->click();
    else if (auto* picker = qobject_cast<TWinSelVal*>(&ADialog))
      picker->WinBotBtns->GetButton(btOk)->click();
  }
  // Answers the selection dialog by choosing record AId.
  static TAnswer Pick(const Variant& AId) {
    // AId is copied into the lambda because the answer runs later, when the dialog opens.
    return [AId](QDialog& ADialog) {
      auto* picker = qobject_cast<TWinSelVal*>(&ADialog);
      // An ASSERT inside the lambda returns only from the lambda, not from the test.
      ASSERT_NE(picker, nullptr) << "the selection dialog was expected";
      FocusRecord(*picker->WinData->WinTbl, AId);
      PressOk(ADialog);
    };
  }
  // "Добавить" in the top-level window of ATable: the parent reference AParentField is chosen
  // on the card (F2 and the selection dialog) as record AParent, AFill fills the rest, "ОК".
  // Answers the error, or the stored record's parent.
  QString AddChoosingParent(const char* ATable, const char* AParentField, const Variant& AParent,
                            const std::function<void(QDialog&)>& AFill) {
    TWinData& data = OpenData(ATable);
    // A stored record is detected by a change in the highest key, so this relies on new records
    // getting keys above every existing one.
    const QString last = QString("select max(%1_ID) from %1").arg(ATable);
    const Variant before = Scalar(last);
    bool readOnly = false;
    QString error;
    {
      // The script answers the modal dialogs that open while it lives: first the card, then the
      // selection dialog queued from inside the card's answer. The scope ends it before the
      // database is read.
      ModalScript script;
      script.Then([&](QDialog& ACard) {
        TWinCtrlTree* parent = Control(ACard, AParentField);
        // Nothing to choose it with: the card is left.
        readOnly = parent->ReadOnly();
        if (readOnly) return;
        // Queued before F2 is pressed, so the selection dialog F2 opens finds its answer waiting.
        script.Then(Pick(AParent));
        QTest::keyClick(qobject_cast<QLineEdit*>(parent->WinControl.data()), Qt::Key_F2);
        AFill(ACard);
        PressOk(ACard);
      });
      // Add opens the card modally. error holds what the core reported when OK was pressed, or
      // ErrorOf's text for no error.
      error = ErrorOf([&] { data.WinTbl->Add(); });
    }
    if (readOnly) return "только чтение";
    const Variant added = Scalar(last);
    // With no new record, the answer is the error text.
    if (added == before) return error;
    // Otherwise the answer is the new record's parent field as text, which the cases compare with
    // the chosen parent's key.
    return Scalar(QString("select %2 from %1 where %1_ID = :0").arg(ATable, AParentField), {added})
        .toString();
  }

  QPointer<TWinData> Data;
  std::unique_ptr<QAbstractItemModelTester> Tester;
};

TEST_F(RightsChecks, TheCoreRefusesWhatTheWindowsDoNotOffer) {
  // The first record of ATable that belongs to the user ALogin.
  const auto ownedBy = [](const char* ATable, const char* ALogin) {
    // min over the join is null when the user owns no record. The loop below rejects that.
    return Scalar(QString("select min(T.%1_ID) from %1 T join USR U on U.USR_ID = T.USR_ID "
                          "where U.USR_LOGIN = :0")
                      .arg(ATable),
                  {ALogin});
  };
  const auto id = [](const char* ASql) { return Scalar(ASql); };
  const Variant ivanovClient = ownedBy("CLIENT", "ivanov");
  const Variant headsClient = ownedBy("CLIENT", "sokolova");
  const Variant ivanovDeal = ownedBy("DEAL", "ivanov");
  const Variant sokolovaDeal = ownedBy("DEAL", "sokolova");
  const Variant product = id("select min(PROD_ID) from PROD");
  const Variant dealLayout =
      id("select TBL_ID from TBL where OBJ_ID = (select OBJ_ID from OBJ where OBJ_TABLE = 'DEAL') "
         "and TBL_DEFAULT = 1");
  const Variant dealCard =
      id("select CARD_ID from CARD where OBJ_ID = (select OBJ_ID from OBJ where OBJ_TABLE = "
         "'DEAL') and CARD_DEFAULT = 1");
  // Every key the cases use must exist, or they would run on null keys.
  for (const Variant& v :
       {ivanovClient, headsClient, ivanovDeal, sokolovaDeal, product, dealLayout, dealCard})
    ASSERT_FALSE(v.isNull());
  // Used as Kept: the ordered IDs of the deals layout's column rows, which a refused save of an
  // empty tree must leave unchanged.
  const QString layoutRows =
      QString(
          "select list(TBLTREE_ID) from (select * from TBLTREE where TBL_ID = %1 order by "
          "TBLTREE_ID)")
          .arg(dealLayout.toString());
  const QString cardRows =
      QString(
          "select list(CTRLTREE_ID) from (select * from CTRLTREE where CARD_ID = %1 order by "
          "CTRLTREE_ID)")
          .arg(dealCard.toString());
  const QString noError = "<no error>";
  const auto editRefused = [](const char* ACapt) {
    return QString("У вас нет доступа редактировать эту запись объекта \"%1\".").arg(ACapt);
  };
  const auto deleteRefused = [](const char* ACapt) {
    return QString("У вас нет доступа удалить эту запись объекта \"%1\".").arg(ACapt);
  };
  const auto cardRefused = [](const char* ACapt) {
    return QString("У вас нет доступа видеть карточку этой записи объекта \"%1\".").arg(ACapt);
  };
  // Runs a save inside a transaction and returns its error text. The loop later requires that no
  // transaction is left open, whatever the outcome.
  const auto emptyTree = [](const std::function<void()>& ASave) {
    return ErrorOf([&] { InTransaction(ASave); });
  };

  // Try returns the text compared with Expected. When Kept is not empty, it is a query read before
  // and after Try.
  struct Case {
    const char* Login;
    const char* What;
    std::function<QString()> Try;
    QString Expected;
    // What a refusal leaves as it was.
    QString Kept;
  };
  // The cases run in order and depend on one another. sokolova adds "Кабели" before ivanov is
  // refused deleting it and sokolova deletes it. zuvard does the same with "Склад" around orlova's
  // refusal. ivanov's refused rename runs before sokolova renames "Ноутбуки".
  const Case cases[] = {
      // The hierarchy of the products: its right decides, in the window and in the core.
      {"ivanov",
       "«Товары»: add, delete; the group commands",
       [&] { return Commands("PROD", product); },
       "-- ---",
       {}},
      {"ivanov", "renames a product group", [&] { return RenameGroup("PRODGRP", "Ноутбуки"); },
       editRefused("Группа товаров"), Groups("PRODGRP")},
      {"sokolova",
       "«Товары»: add, delete; the group commands",
       [&] { return Commands("PROD", product); },
       "++ +++",
       {}},
      {"sokolova",
       "renames a product group",
       [&] { return RenameGroup("PRODGRP", "Ноутбуки"); },
       noError,
       {}},
      {"sokolova",
       "adds a product group",
       [&] { return AddGroup("PRODGRP", "Кабели"); },
       noError,
       {}},
      {"ivanov", "deletes a product group", [&] { return DeleteGroup("PRODGRP", "Кабели"); },
       deleteRefused("Группа товаров"), Groups("PRODGRP")},
      {"sokolova",
       "deletes a product group",
       [&] { return DeleteGroup("PRODGRP", "Кабели"); },
       noError,
       {}},
      // User groups are catalogue rows: administrators only.
      {"orlova", "renames a user group", [&] { return RenameGroup("USRGRP", "Бухгалтерия"); },
       editRefused("Группа пользователей"), Groups("USRGRP")},
      {"zuvard",
       "renames a user group",
       [&] { return RenameGroup("USRGRP", "Бухгалтерия"); },
       noError,
       {}},
      {"zuvard", "adds a user group", [&] { return AddGroup("USRGRP", "Склад"); }, noError, {}},
      {"orlova", "deletes a user group", [&] { return DeleteGroup("USRGRP", "Склад"); },
       deleteRefused("Группа пользователей"), Groups("USRGRP")},
      {"zuvard",
       "deletes a user group",
       [&] { return DeleteGroup("USRGRP", "Склад"); },
       noError,
       {}},
      // A layout's columns and a card's controls replaced by an empty tree.
      {"ivanov", "saves the deals' layout without columns",
       [&] {
         TTbl tbl;
         tbl.LoadById(VarAsInt(dealLayout), true);
         // With the loaded column tree dropped, SaveTree has to delete every stored column of the
         // layout, and that delete is what ivanov is refused.
         tbl.TblTree.reset();
         return emptyTree([&] { tbl.SaveTree(); });
       },
       deleteRefused("Столбец таблицы"), layoutRows},
      {"ivanov", "saves the deal card without controls",
       [&] {
         TCard card(Obj("DEAL"));
         card.LoadById(VarAsInt(dealCard));
         // With the control tree dropped, saving means deleting every stored control of the card.
         card.RootCtrlTree.reset();
         return emptyTree([&] { card.SaveTree(); });
       },
       deleteRefused("Контрол карточки"), cardRows},
      {"zuvard",
       "saves the deal card as it is",
       [&] {
         TCard card(Obj("DEAL"));
         card.LoadById(VarAsInt(dealCard));
         // Saved unchanged by zuvard, so a save with nothing removed must pass.
         return emptyTree([&] { card.SaveTree(); });
       },
       noError,
       {}},
      // A record the user sees only in the list: its card shows nothing of it.
      {"orlova",
       "opens the card of a product",
       [&] { return OpenCard("PROD", product); },
       cardRefused("Товар"),
       {}},
      {"ivanov",
       "opens the card of a head of sales' client",
       [&] { return OpenCard("CLIENT", headsClient); },
       cardRefused("Клиент"),
       {}},
      {"ivanov",
       "opens the card of his client",
       [&] { return OpenCard("CLIENT", ivanovClient); },
       noError + " (показана)",
       {}},
      {"ivanov",
       "«Клиенты» on his client: add, delete",
       [&] { return Commands("CLIENT", ivanovClient); },
       "++",
       {}},
      {"ivanov",
       "«Клиенты» on a head of sales' client: add, delete",
       [&] { return Commands("CLIENT", headsClient); },
       "+-",
       {}},
      // The details of a deal in top-level windows: commands follow the rights, and a new
      // record's card lets the user choose its deal.
      {"ivanov", "«Товары сделок»: add, delete", [&] { return Commands("DEALPROD"); }, "++", {}},
      {"orlova", "«Товары сделок»: add, delete", [&] { return Commands("DEALPROD"); }, "--", {}},
      {"orlova", "«Платежи»: add, delete", [&] { return Commands("DEALPAYM"); }, "++", {}},
      {"ivanov",
       "«Товары сделок»: a line added to a deal chosen on its card",
       [&] {
         return AddChoosingParent("DEALPROD", "DEAL_ID", ivanovDeal, [&](QDialog& ACard) {
           Control(ACard, "PROD_ID")->SetValue(product);
           Control(ACard, "DEALPROD_SHIP")->SetValue(2);
         });
       },
       ivanovDeal.toString(),
       {}},
      {"orlova",
       "«Платежи»: a payment added to a deal she may only read",
       [&] {
         return AddChoosingParent("DEALPAYM", "DEAL_ID", sokolovaDeal, [&](QDialog& ACard) {
           Control(ACard, "DEALPAYM_DATE")->SetValue(QDate(2026, 3, 2));
           Control(ACard, "DEALPAYM_SUM")->SetValue(100);
         });
       },
       sokolovaDeal.toString(),
       {}},
      {"ivanov",
       "a line added in his deal's tab: the deal is given",
       [&] {
         std::unique_ptr<TWinCard> deal = CreateWinCard(&Main, &Main, Obj("DEAL"));
         deal->Init();
         deal->SetRecId(VarAsInt(ivanovDeal));
         // Items(0) is cast to TWinDetTbl without a check, so the card's first detail tab must be
         // the table of the deal's lines.
         TWinTbl& lines = *static_cast<TWinDetTbl*>(deal->WinDetBook->Items(0))->WinTbl;
         QString shown;
         ModalScript script;
         // The line card's answer only records whether its DEAL_ID control is read-only and what
         // value it holds; it presses no button.
         script.Then([&](QDialog& ALine) {
           TWinCtrlTree* parent = Control(ALine, "DEAL_ID");
           shown = (parent->ReadOnly() ? "только чтение " : "выбор ") + parent->Value().toString();
         });
         lines.Add();
         // shown stays empty if no dialog opened, which cannot match Expected.
         return shown;
       },
       "только чтение " + ivanovDeal.toString(),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(QString("%1 %2").arg(c.Login, c.What).toStdString());
    LoginAs(c.Login);
    // Kept is read before Try, so the comparison after Try shows whether a refused operation
    // changed the stored rows.
    const Variant kept = c.Kept.isEmpty() ? Variant::Null() : Scalar(c.Kept);
    EXPECT_EQ(c.Try().toStdString(), c.Expected.toStdString());
    if (!c.Kept.isEmpty()) {
      EXPECT_EQ(Scalar(c.Kept).toString().toStdString(), kept.toString().toStdString());
    }
    // Every case, refused or not, must end with no transaction left open.
    EXPECT_FALSE(DB->InTransaction());
    // Closes any data window that Commands or AddChoosingParent opened before the next login.
    CloseData();
  }
}

}  // namespace
