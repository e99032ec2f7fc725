// Rows without an owner of their own (the lines, payments and shipments of a deal) follow the
// rights on the deal they belong to; a reference names only what its user may see.
#include <gtest/gtest.h>

#include <QSet>

#include "db/fbclient.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "meta/obj.h"
#include "records/atr.h"
#include "records/atritem.h"
#include "sql/sqlbuilder.h"
#include "support/demodb.h"
#include "support/expect.h"
#include "support/testdb.h"

namespace {

class DetailRights : public DemoDbTest {
 protected:
  void SetUp() override {
    DemoDbTest::SetUp();
    DB->Load();
  }

  static int UserId(const char* ALogin) {
    return VarAsInt(Scalar("select USR_ID from USR where USR_LOGIN = :0", {ALogin}));
  }
  static QSet<int> Ids(const QString& ASql, std::initializer_list<Variant> AValues = {}) {
    auto select = DB->CreateIBSQLS();
    select->SetSql(ASql);
    int i = 0;
    for (const Variant& value : AValues) select->SetParam(i++, value);
    QSet<int> ids;
    for (select->ExecQuery(); !select->Eof(); select->Next()) ids.insert(select->Field(0).toInt());
    return ids;
  }
  // The keys of the rows of ATable the current user's select lists.
  static QSet<int> Listed(const char* ATable) {
    TObj* obj = Obj(ATable);
    TSQL sql;
    sql.SetObj(obj);
    const int key = sql.AddFld(obj->PKFld);
    auto select = DB->CreateIBSQLS();
    select->SetSql(sql.GetSelectSQL());
    QSet<int> ids;
    for (select->ExecQuery(); !select->Eof(); select->Next())
      ids.insert(select->Field(key).toInt());
    return ids;
  }
  static int DealOf(const char* AManager, bool AOwn) {
    return Int(AOwn ? "select min(DEAL_ID) from DEAL where USR_ID = :0"
                    : "select min(DEAL_ID) from DEAL where USR_ID is distinct from :0",
               {UserId(AManager)});
  }
  static int LineOf(int ADeal) {
    return Int("select min(DEALPROD_ID) from DEALPROD where DEAL_ID = :0", {ADeal});
  }
  // A new line of deal ADeal, ready to post.
  static std::unique_ptr<TAtr> NewLine(int ADeal) {
    auto line = Editor("DEALPROD");
    line->SetDefaultValues();
    line->GetByField("DEAL_ID")->SetValue(ADeal);
    line->GetByField("PROD_ID")->SetValue(Scalar("select min(PROD_ID) from PROD"));
    line->GetByField("DEALPROD_SHIP")->SetValue(1);
    line->GetByField("DEALPROD_PRICE")->SetValue(10);
    return line;
  }
};

TEST_F(DetailRights, DetailObjectsFollowTheirMainDetailLinkToAnOwner) {
  struct Case {
    const char* Table;
    const char* Parent;  // null: the object keeps its own rules
    QStringList Path;
  } cases[] = {
      {"DEALPROD", "DEAL", {"DEAL_ID"}},
      {"DEALPAYM", "DEAL", {"DEAL_ID"}},
      {"DEALSHIP", "DEAL", {"DEAL_ID"}},
      {"PRODPAYM", "DEAL", {"DEALPAYM_ID", "DEAL_ID"}},
      {"PRODSHIP", "DEAL", {"DEALSHIP_ID", "DEAL_ID"}},
      // An owner of its own, a chain without one, no detail link, a catalogue object.
      {"DEAL", nullptr, {}},
      {"CURRATE", nullptr, {}},
      {"PROD", nullptr, {}},
      {"PRODGRP", nullptr, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Table);
    TFldList path;
    TObj* parent = Obj(c.Table)->GetAccParent(&path);
    EXPECT_EQ(parent, c.Parent ? Obj(c.Parent) : nullptr);
    QStringList fields;
    for (const TFld* fld : path) fields << fld->Field();
    EXPECT_EQ(fields, c.Path);
  }
}

TEST_F(DetailRights, DetailRowsAreListedOnlyWithTheirDeal) {
  // The deal of every detail row, by hand.
  struct Detail {
    const char* Table;
    const char* DealOfRow;
  } details[] = {
      {"DEALPROD", "select DEALPROD_ID, DEAL_ID from DEALPROD"},
      {"DEALPAYM", "select DEALPAYM_ID, DEAL_ID from DEALPAYM"},
      {"DEALSHIP", "select DEALSHIP_ID, DEAL_ID from DEALSHIP"},
      {"PRODPAYM",
       "select R.PRODPAYM_ID, P.DEAL_ID from PRODPAYM R join DEALPAYM P on P.DEALPAYM_ID = "
       "R.DEALPAYM_ID"},
      {"PRODSHIP",
       "select R.PRODSHIP_ID, S.DEAL_ID from PRODSHIP R join DEALSHIP S on S.DEALSHIP_ID = "
       "R.DEALSHIP_ID"},
  };
  for (const char* login : {"ivanov", "orlova", "sokolova", "zuvard"}) {
    SCOPED_TRACE(login);
    LoginAs(login);
    const QSet<int> deals = Listed("DEAL");
    if (QString(login) == "ivanov") {
      EXPECT_EQ(deals, Ids("select DEAL_ID from DEAL where USR_ID = :0", {UserId("ivanov")}));
      EXPECT_LT(deals.size(), Int("select count(*) from DEAL"));
    }
    for (const Detail& d : details) {
      SCOPED_TRACE(d.Table);
      QSet<int> expected;
      auto select = DB->CreateIBSQLS();
      select->SetSql(d.DealOfRow);
      int all = 0;
      for (select->ExecQuery(); !select->Eof(); select->Next(), ++all)
        if (deals.contains(select->Field(1).toInt())) expected.insert(select->Field(0).toInt());
      EXPECT_GT(all, 0);
      EXPECT_EQ(Listed(d.Table), expected);
    }
  }
  // A chain without an owner keeps the rules of the object's own settings.
  LoginAs("ivanov");
  EXPECT_EQ(Listed("CURRATE").size(), Int("select count(*) from CURRATE"));
}

TEST_F(DetailRights, TheRecordEditorOpensAndWritesDetailRowsOnlyUnderADealItsUserMayOpen) {
  LoginAs("ivanov");
  const int own = DealOf("ivanov", true), hidden = DealOf("ivanov", false);
  const int ownLine = LineOf(own), hiddenLine = LineOf(hidden);
  ASSERT_NE(ownLine, 0);
  ASSERT_NE(hiddenLine, 0);
  const Variant lines = Scalar("select count(*) from DEALPROD");

  // A line of a hidden deal is not there for him.
  auto line = Editor("DEALPROD");
  EXPECT_EQ(ErrorOf([&] { line->SetRecId(hiddenLine); }),
            QString("TAtr.SetRecId: Запись объекта \"Товар сделки\" с кодом \"%1\" не найдена.")
                .arg(hiddenLine));
  // His own line: full access, but it may not be moved to a hidden deal.
  line->SetRecId(ownLine);
  EXPECT_TRUE(line->CanAcc(aFull));
  line->GetByField("DEAL_ID")->SetValue(hidden);
  const QString hiddenDeal =
      "Невозможно сохранить запись объекта \"Товар сделки\": запись, указанная в поле "
      "\"Сделка\", вам недоступна.";
  EXPECT_EQ(ErrorOf([&] { Commit(*line); }), hiddenDeal);
  EXPECT_FALSE(DB->InTransaction());
  EXPECT_EQ(Scalar("select DEAL_ID from DEALPROD where DEALPROD_ID = :0", {ownLine}), Variant(own));
  // Nor added to one; under his own deal it is.
  auto added = NewLine(hidden);
  EXPECT_EQ(ErrorOf([&] { Commit(*added); }), hiddenDeal);
  EXPECT_EQ(Scalar("select count(*) from DEALPROD"), lines);
  added = NewLine(own);
  Commit(*added);
  EXPECT_EQ(Scalar("select DEAL_ID from DEALPROD where DEALPROD_ID = :0", {added->RecId()}),
            Variant(own));
}

TEST_F(DetailRights, ADealTheUserMayOpenTakesRowsByTheObjectsOwnLevel) {
  // orlova reads every deal and its lines in cards and keeps the payments.
  LoginAs("orlova");
  const int deal = Int("select min(DEAL_ID) from DEAL where USR_ID is not null");
  auto line = Editor("DEALPROD");
  line->SetRecId(LineOf(deal));
  EXPECT_TRUE(line->CanAcc(aReadCard));
  EXPECT_FALSE(line->CanAcc(aEdit));

  auto payment = Editor("DEALPAYM");
  payment->SetDefaultValues();
  payment->GetByField("DEAL_ID")->SetValue(deal);
  payment->GetByField("DEALPAYM_DATE")->SetValue(QDate(2026, 3, 2));
  payment->GetByField("DEALPAYM_SUM")->SetValue(5);
  Commit(*payment);
  EXPECT_EQ(Scalar("select DEAL_ID from DEALPAYM where DEALPAYM_ID = :0", {payment->RecId()}),
            Variant(deal));
  payment->SetRecId(payment->RecId());
  EXPECT_TRUE(payment->CanAcc(aFull));

  // With the deals listed only, their payments are listed and no more.
  ExecWrite(QString("update UOA set NOOWNACC_ID = %1, OWNACC_ID = %1 where USR_ID = %2 and "
                    "OBJ_ID = %3")
                .arg(DB->AccToCode(aReadTable).toInt())
                .arg(UserId("orlova"))
                .arg(Obj("DEAL")->Id()));
  const Variant payments = Scalar("select count(*) from DEALPAYM");
  EXPECT_EQ(Listed("DEALPAYM").size(), payments.toInt());
  // A payment listed only is not opened in an editor at all.
  const int paymentId = payment->RecId();
  auto listedOnly = Editor("DEALPAYM");
  EXPECT_EQ(ErrorOf([&] { listedOnly->SetRecId(paymentId); }),
            "У вас нет доступа видеть карточку этой записи объекта \"Платеж\".");
  auto another = Editor("DEALPAYM");
  another->SetDefaultValues();
  another->GetByField("DEAL_ID")->SetValue(deal);
  another->GetByField("DEALPAYM_DATE")->SetValue(QDate(2026, 3, 3));
  another->GetByField("DEALPAYM_SUM")->SetValue(3);
  EXPECT_EQ(ErrorOf([&] { Commit(*another); }),
            "Невозможно сохранить запись объекта \"Платеж\": у вас нет доступа к записи объекта "
            "\"Сделка\", к которой она относится через поле \"Сделка\".");
  EXPECT_EQ(Scalar("select count(*) from DEALPAYM"), payments);
  EXPECT_EQ(Scalar("select DEALPAYM_SUM from DEALPAYM where DEALPAYM_ID = :0", {paymentId}),
            Variant(5));
}

TEST_F(DetailRights, AReferenceMayOnlyNameARecordItsUserMaySee) {
  LoginAs("ivanov");
  const int ivanov = UserId("ivanov");
  const int deal = DealOf("ivanov", true);
  const Variant client = Scalar("select CLIENT_ID from DEAL where DEAL_ID = :0", {deal});
  const int hidden =
      Int("select min(C.CLIENT_ID) from CLIENT C left join USR U on U.USR_ID = C.USR_ID "
          "where C.USR_ID is distinct from :0 and coalesce(U.USRGRP_ID, 0) <> 3",
          {ivanov});
  const int listed =
      Int("select min(C.CLIENT_ID) from CLIENT C join USR U on U.USR_ID = C.USR_ID "
          "where U.USRGRP_ID = 3");
  ASSERT_NE(hidden, 0);
  ASSERT_NE(listed, 0);
  const QString refused =
      "Невозможно сохранить запись объекта \"Сделка\": запись, указанная в поле \"Клиент\", вам "
      "недоступна.";

  const Variant currency = Scalar("select min(CURR_ID) from CURR");
  auto edited = Editor("DEAL");
  edited->SetRecId(deal);
  edited->GetByField("CLIENT_ID")->SetValue(hidden);
  // The client's currency is not read for him: he names one himself.
  edited->GetByField("CURR_ID")->SetValue(currency);
  try {
    Commit(*edited);
    ADD_FAILURE() << "a hidden client was stored";
  } catch (const ECheckFldException& e) {
    EXPECT_EQ(e.Message(), refused);
    EXPECT_EQ(e.AtrItem, edited->GetByField("CLIENT_ID"));
  }
  EXPECT_EQ(Scalar("select CLIENT_ID from DEAL where DEAL_ID = :0", {deal}), client);

  // A new deal neither; a client he may list is his to name.
  auto fresh = Editor("DEAL");
  fresh->SetDefaultValues();
  fresh->GetByField("DEAL_NUM")->SetValue("И-1");
  fresh->GetByField("DEAL_DATE")->SetValue(QDate(2026, 3, 2));
  fresh->GetByField("CLIENT_ID")->SetValue(hidden);
  fresh->GetByField("USR_ID")->SetValue(ivanov);
  fresh->GetByField("CURR_ID")->SetValue(currency);
  EXPECT_EQ(ErrorOf([&] { Commit(*fresh); }), refused);
  EXPECT_EQ(Scalar("select count(*) from DEAL where DEAL_NUM = 'И-1'"), Variant(0));
  edited->GetByField("CLIENT_ID")->SetValue(listed);
  edited->GetByField("CURR_ID")->SetValue(currency);
  Commit(*edited);
  EXPECT_EQ(Scalar("select CLIENT_ID from DEAL where DEAL_ID = :0", {deal}), Variant(listed));

  // A reference left as it was is not judged again: the administrator's choice stays.
  LoginAs("zuvard");
  auto byAdmin = Editor("DEAL");
  byAdmin->SetRecId(deal);
  byAdmin->GetByField("CLIENT_ID")->SetValue(hidden);
  Commit(*byAdmin);
  LoginAs("ivanov");
  auto again = Editor("DEAL");
  again->SetRecId(deal);
  again->GetByField("DEAL_NOTE")->SetValue("Без изменений клиента");
  Commit(*again);
  EXPECT_EQ(Scalar("select DEAL_NOTE from DEAL where DEAL_ID = :0", {deal}),
            Variant("Без изменений клиента"));
}

}  // namespace
