// Record history kept by the database: the triggers an object's flag makes, what they write,
// and how they live with changes of the object and its fields.
#include <gtest/gtest.h>

#include "db/fixed.h"
#include "db/history.h"
#include "meta/obj.h"
#include "records/atritem.h"
#include "records/atrspecial.h"
#include "records/fldconfig.h"
#include "records/histrows.h"
#include "records/objconfig.h"
#include "support/demodb.h"
#include "support/expect.h"

namespace {

class History : public DemoDbTest {
 protected:
  // The history triggers of AObjId the engine has, as "type:name" (2 after insert, 4 after
  // update, 6 after delete).
  static QStringList Triggers(int AObjId) {
    auto s = DB->CreateIBSQLS();
    s->SetSql(
        QStringLiteral("select RDB$TRIGGER_TYPE, trim(RDB$TRIGGER_NAME) from RDB$TRIGGERS "
                       "where RDB$TRIGGER_NAME starting with :0 order by 1"));
    s->SetParam(0, QStringLiteral("HIST%1_").arg(AObjId));
    QStringList result;
    fb::CloseOnExit closer(*s);
    for (s->ExecQuery(); !s->Eof(); s->Next())
      result << s->Field(0).toString() + QLatin1Char(':') + s->Field(1).toString();
    return result;
  }
  static int LastHist() { return Int("select coalesce(max(HIST_ID), 0) from HIST"); }
  // The rows written after AFrom (for record ARec of AObjId only, when given):
  // "kind user field old→new", oldest first.
  static QStringList Since(int AFrom, int AObjId = 0, int ARec = 0) {
    auto s = DB->CreateIBSQLS();
    s->SetSql(QStringLiteral(
        "select HIST_KIND, coalesce(USR_ID, 0), coalesce(HIST_FIELD, '-'), "
        "coalesce(HIST_OLD, '∅'), coalesce(HIST_NEW, '∅') from HIST where HIST_ID > :0 "
        "and (:1 = 0 or OBJ_ID = :1 and HIST_REC = :2) order by HIST_ID"));
    s->SetParam(0, AFrom);
    s->SetParam(1, AObjId);
    s->SetParam(2, ARec);
    QStringList result;
    fb::CloseOnExit closer(*s);
    for (s->ExecQuery(); !s->Eof(); s->Next())
      result << QStringLiteral("%1 %2 %3 %4→%5")
                    .arg(s->Field(0).toString(), s->Field(1).toString(), s->Field(2).toString(),
                         s->Field(3).toString(), s->Field(4).toString());
    return result;
  }
  static void Run(const QString& ASql, std::initializer_list<Variant> AValues = {}) {
    InTransaction([&] { Write(ASql, AValues); });
  }
  static void SwitchHistory(TObj* AObj, bool AOn) {
    auto atr = Editor<TAtrObj>("OBJ");
    atr->SetRecId(AObj->Id());
    atr->GetByField("OBJ_HIST")->SetValue(AOn);
    PostObj(*atr);
  }
  // PostObj refuses AAtr's history flag with AMessage.
  static void ExpectRefused(TAtrObj& AAtr, const char* AMessage) {
    try {
      PostObj(AAtr);
      ADD_FAILURE() << "not refused";
    } catch (const ECheckFldException& e) {
      EXPECT_EQ(e.Message(), QString::fromUtf8(AMessage));
      EXPECT_EQ(e.AtrItem, AAtr.GetByField("OBJ_HIST"));
    }
  }
  static int UserId(const char* ALogin) {
    return Int("select USR_ID from USR where USR_LOGIN = :0", {QString::fromLatin1(ALogin)});
  }
};

// The demo's deals, lines and payments keep history; switching it on makes exactly the three
// triggers, switching it off drops them and keeps what they wrote.
TEST_F(History, SwitchingMakesAndDropsTheThreeTriggers) {
  LoginAs("zuvard");
  for (const char* table : {"DEAL", "DEALPROD", "DEALPAYM"}) {
    EXPECT_TRUE(Obj(table)->Hist()) << table;
    EXPECT_EQ(Triggers(Obj(table)->Id()).size(), 3) << table;
  }
  TObj* client = Obj("CLIENT");
  EXPECT_FALSE(client->Hist());
  EXPECT_EQ(Triggers(client->Id()), QStringList());
  SwitchHistory(client, true);
  EXPECT_TRUE(client->Hist());
  EXPECT_EQ(Int("select OBJ_HIST from OBJ where OBJ_ID = :0", {client->Id()}), 1);
  const QString base = QStringLiteral("HIST%1_").arg(client->Id());
  EXPECT_EQ(Triggers(client->Id()),
            (QStringList{"2:" + base + "I", "4:" + base + "U", "6:" + base + "D"}));
  const int from = LastHist();
  const int id = Int("select min(CLIENT_ID) from CLIENT");
  Run("update CLIENT set CLIENT_CITY = 'Тверь' where CLIENT_ID = :0", {id});
  ASSERT_EQ(Since(from).size(), 1);
  SwitchHistory(client, false);
  EXPECT_FALSE(client->Hist());
  EXPECT_EQ(Triggers(client->Id()), QStringList());
  Run("update CLIENT set CLIENT_CITY = 'Псков' where CLIENT_ID = :0", {id});
  EXPECT_EQ(Since(from).size(), 1) << "kept, and nothing more written";
}

// An update writes one row per column whose value really changed, null-safe, with the user
// logged in; the values are the engine's text of the column.
TEST_F(History, AnUpdateRecordsOnlyWhatChangedWithTheUser) {
  LoginAs("sokolova");
  const int user = UserId("sokolova");
  const int deal = Int("select min(DEAL_ID) from DEAL");
  Run("update DEAL set DEAL_NOTE = 'первая', DEAL_RATE = null where DEAL_ID = :0", {deal});
  const QString u = QString::number(user);
  struct Case {
    const char* What;
    const char* Set;
    QStringList Rows;
  };
  const Case cases[] = {
      {"text changed", "DEAL_NOTE = 'вторая'", {"2 " + u + " DEAL_NOTE первая→вторая"}},
      {"nothing changed", "DEAL_NOTE = DEAL_NOTE, DEAL_RATE = DEAL_RATE", {}},
      {"null to value", "DEAL_RATE = 2.5", {"2 " + u + " DEAL_RATE ∅→2.5000"}},
      {"value to null", "DEAL_NOTE = null", {"2 " + u + " DEAL_NOTE вторая→∅"}},
      {"two columns",
       "DEAL_NOTE = 'третья', DEAL_DATE = '2026-03-01', DEAL_RATE = 2.5",
       {"2 " + u + " DEAL_DATE " +
            Scalar("select cast(DEAL_DATE as varchar(10)) from DEAL where DEAL_ID = :0", {deal})
                .toString() +
            "→2026-03-01",
        "2 " + u + " DEAL_NOTE ∅→третья"}},
  };
  for (const Case& c : cases) {
    const int from = LastHist();
    Run(QStringLiteral("update DEAL set %1 where DEAL_ID = :0").arg(QString::fromUtf8(c.Set)),
        {deal});
    QStringList rows = Since(from);
    rows.sort();
    EXPECT_EQ(rows, c.Rows) << c.What;
    EXPECT_EQ(Int("select count(*) from HIST where HIST_ID > :0 and (OBJ_ID <> :1 or "
                  "HIST_REC <> :2 or HIST_TABLE <> 'DEAL')",
                  {from, Obj("DEAL")->Id(), deal}),
              0)
        << c.What;
  }
}

// A change made by another attachment, which has not set the context, has no user.
TEST_F(History, AnotherAttachmentWithoutTheContextIsRecordedWithoutUser) {
  LoginAs("sokolova");
  const int from = LastHist();
  const int deal = Int("select min(DEAL_ID) from DEAL");
  {
    fb::Attachment other;
    other.Attach(File.Path(), ConnectionParams());
    fb::Transaction tr(other, fb::TransactionKind::ReadCommittedNoWait);
    tr.Start();
    fb::Statement s(other, tr);
    s.SetSql(QStringLiteral("update DEAL set DEAL_NOTE = 'чужая' where DEAL_ID = :0"));
    s.SetParam(0, deal);
    s.ExecQuery();
    s.Close();
    tr.Commit();
  }
  EXPECT_EQ(Since(from).size(), 1);
  EXPECT_EQ(Int("select count(*) from HIST where HIST_ID > :0 and USR_ID is null", {from}), 1);
  // And the program's own attachment still records its user.
  Run("update DEAL set DEAL_NOTE = 'своя' where DEAL_ID = :0", {deal});
  EXPECT_EQ(Int("select USR_ID from HIST where HIST_ID = (select max(HIST_ID) from HIST)"),
            UserId("sokolova"));
}

// A deleted record leaves a row of its going and one per value it had; a new one the same.
TEST_F(History, InsertAndDeleteRecordEveryValue) {
  LoginAs("sokolova");
  const int payment = Int("select min(DEALPAYM_ID) from DEALPAYM where DEALPAYM_NOTE is null");
  auto s = DB->CreateIBSQLS();
  s->SetSql(QStringLiteral("select * from DEALPAYM where DEALPAYM_ID = :0"));
  s->SetParam(0, payment);
  s->ExecQuery();
  QStringList values;
  for (int i = 0; i < s->FieldCount(); ++i)
    if (!s->Field(i).isNull() && i > 0) values << s->Field(i).toString();
  s->Close();
  ASSERT_GE(values.size(), 4);
  int from = LastHist();
  Run("delete from DEALPAYM where DEALPAYM_ID = :0", {payment});
  const QStringList rows = Since(from, Obj("DEALPAYM")->Id(), payment);
  ASSERT_EQ(rows.size(), values.size() + 1) << rows.join('\n').toStdString();
  EXPECT_EQ(rows[0], QStringLiteral("3 2 - ∅→∅"));
  for (int i = 1; i < rows.size(); ++i) {
    EXPECT_TRUE(rows[i].startsWith(QStringLiteral("3 2 "))) << rows[i].toStdString();
    EXPECT_TRUE(rows[i].endsWith(QStringLiteral("→∅"))) << rows[i].toStdString();
  }
  EXPECT_EQ(Int("select count(*) from HIST where HIST_ID > :0 and HIST_REC = :1 and "
                "HIST_FIELD = 'DEALPAYM_NOTE'",
                {from, payment}),
            0)
      << "an empty value is not recorded";
  // What the summing triggers change with it is recorded for the deal.
  EXPECT_EQ(Int("select count(*) from HIST where HIST_ID > :0 and OBJ_ID = :1 and "
                "HIST_FIELD = 'DEAL_PAID'",
                {from, Obj("DEAL")->Id()}),
            1);
  from = LastHist();
  Run("insert into DEALPAYM (DEALPAYM_ID, DEAL_ID, DEALPAYM_DATE, DEALPAYM_SUM) select "
      "next value for DEALPAYM_ID, min(DEAL_ID), '2026-02-03', 10 from DEAL");
  const int addedId = Int("select max(DEALPAYM_ID) from DEALPAYM");
  QStringList added = Since(from, Obj("DEALPAYM")->Id(), addedId);
  EXPECT_EQ(added.first(), QStringLiteral("1 2 - ∅→∅"));
  added.removeFirst();
  added.sort();
  EXPECT_TRUE(added.contains(QStringLiteral("1 2 DEALPAYM_SUM ∅→10.00")))
      << added.join('\n').toStdString();
  EXPECT_TRUE(added.contains(QStringLiteral("1 2 DEALPAYM_DATE ∅→2026-02-03")));
}

// History outlives switching off and deleting its object; a new object's history works from
// its first record.
TEST_F(History, HistorySurvivesSwitchingOffAndDeletingTheObject) {
  LoginAs("zuvard");
  DevModeScope dev(true);
  auto atr = Editor<TAtrObj>("OBJ");
  atr->SetDefaultValues();
  atr->GetByField("OBJ_CAPT")->SetValue(QStringLiteral("Заметка"));
  atr->GetByField("OBJ_CAPT2")->SetValue(QStringLiteral("Заметки"));
  atr->GetByField("OBJ_TABLE")->SetValue(QStringLiteral("NOTE"));
  atr->GetByField("OBJ_HIST")->SetValue(true);
  PostObj(*atr);
  TObj* note = DB->ObjList->GetObjById(atr->RecId());
  ASSERT_TRUE(note->Hist());
  EXPECT_EQ(Triggers(note->Id()).size(), 3);
  Run("insert into NOTE (NOTE_ID) values (next value for NOTE_ID)");
  const int rows = Int("select count(*) from HIST where OBJ_ID = :0", {note->Id()});
  EXPECT_EQ(rows, 1);
  const int objId = note->Id();
  SwitchHistory(note, false);
  EXPECT_EQ(Triggers(objId), QStringList());
  SwitchHistory(note, true);
  EXPECT_EQ(Triggers(objId).size(), 3);
  // Dropped with its record: rows just deleted can keep the table busy for the engine's
  // garbage collector.
  DeleteObj(note);
  EXPECT_EQ(Triggers(objId), QStringList());
  EXPECT_EQ(Int("select count(*) from HIST where OBJ_ID = :0 and HIST_TABLE = 'NOTE'", {objId}), 1);
}

// Adding, changing and deleting a field of an object with history remakes its triggers in the
// same bracket: the engine lets the column go, and a new column is recorded.
TEST_F(History, FieldsComeAndGoOnAnObjectWithHistory) {
  LoginAs("zuvard");
  DevModeScope dev(true);
  TObj* deal = Obj("DEAL");
  auto fld = Editor<TAtrFld>("FLD");
  fld->SetDefaultValues();
  fld->GetByField("OBJ_ID")->SetValue(deal->Id());
  fld->GetByField("FLDTYPE_ID")->SetValue(DB->FldTypeToCode(ftString));
  fld->GetByField("FLD_CAPT")->SetValue(QStringLiteral("Комментарий"));
  fld->GetByField("FLD_FIELD")->SetValue(QStringLiteral("DEAL_COMMENT"));
  fld->GetByField("FLD_SIZE")->SetValue(30);
  PostFld(*fld);
  EXPECT_EQ(Triggers(deal->Id()).size(), 3);
  const int id = Int("select min(DEAL_ID) from DEAL");
  int from = LastHist();
  Run("update DEAL set DEAL_COMMENT = 'срочно' where DEAL_ID = :0", {id});
  EXPECT_EQ(Since(from), QStringList{"2 1 DEAL_COMMENT ∅→срочно"});

  // A text that grows keeps being recorded.
  TFld* comment = deal->GetFldByField(QStringLiteral("DEAL_COMMENT"));
  auto grow = Editor<TAtrFld>("FLD");
  grow->SetRecId(comment->Id());
  grow->GetByField("FLD_SIZE")->SetValue(60);
  PostFld(*grow);
  EXPECT_EQ(Triggers(deal->Id()).size(), 3);
  from = LastHist();
  Run("update DEAL set DEAL_COMMENT = 'очень срочно' where DEAL_ID = :0", {id});
  EXPECT_EQ(Since(from), QStringList{"2 1 DEAL_COMMENT срочно→очень срочно"});

  DeleteFld(comment);
  EXPECT_EQ(Triggers(deal->Id()).size(), 3);
  from = LastHist();
  Run("update DEAL set DEAL_NOTE = 'после' where DEAL_ID = :0", {id});
  EXPECT_EQ(Since(from).size(), 1);
  EXPECT_EQ(Int("select count(*) from HIST where HIST_FIELD = 'DEAL_COMMENT'"), 2)
      << "the history of a deleted column stays";
}

// Only an administrator switches history, never on a catalogue object; the history table is no
// object of the catalogue, so no window, template, picker or export reaches it.
TEST_F(History, OnlyAdministratorsSwitchItAndNobodyEditsIt) {
  LoginAs("ivanov");
  {
    auto atr = Editor<TAtrObj>("OBJ");
    atr->SetRecId(Obj("CLIENT")->Id());
    atr->GetByField("OBJ_HIST")->SetValue(true);
    ExpectRefused(*atr,
                  "Вести историю изменений объекта включает и выключает только администратор.");
  }
  EXPECT_EQ(Triggers(Obj("CLIENT")->Id()), QStringList());
  EXPECT_FALSE(Obj("CLIENT")->Hist());
  LoginAs("zuvard");
  {
    auto atr = Editor<TAtrObj>("OBJ");
    atr->SetRecId(Obj("FLD")->Id());
    atr->GetByField("OBJ_HIST")->SetValue(true);
    ExpectRefused(*atr, "Историю изменений объекта каталога вести нельзя.");
  }
  EXPECT_EQ(Triggers(Obj("FLD")->Id()), QStringList());
  for (const auto& obj : *DB->ObjList) EXPECT_NE(obj->Table(), QStringLiteral("HIST"));
  // The digest of a password never reaches a history text.
  EXPECT_FALSE(HistTriggerTexts(1, "USR", "USR_ID", {"USR_LOGIN"}).join("").contains("USR_PAS"));
  EXPECT_TRUE(IsSecretColumn("USR", "USR_PAS"));
}

// The history shows values as the grids do, references by their template where the viewer
// may read the record named, the deal's lines with the deal; only to whom may read the record.
TEST_F(History, TheHistoryIsShownOnlyToWhoMayReadTheRecord) {
  LoginAs("sokolova");
  const int ivanov = UserId("ivanov");
  const int deal =
      Int("select min(D.DEAL_ID) from DEAL D join CLIENT C on C.CLIENT_ID = "
          "D.CLIENT_ID where D.USR_ID = :0 and C.USR_ID = :0 and exists (select * "
          "from DEALPROD L where L.DEAL_ID = D.DEAL_ID)",
          {ivanov});
  ASSERT_NE(deal, 0);
  const int oldClient = Int("select CLIENT_ID from DEAL where DEAL_ID = :0", {deal});
  const int hiddenClient = Int("select min(CLIENT_ID) from CLIENT where USR_ID is null");
  const int line = Int("select min(DEALPROD_ID) from DEALPROD where DEAL_ID = :0", {deal});
  Run("update DEAL set CLIENT_ID = :0, DEAL_DATE = '2026-04-05' where DEAL_ID = :1",
      {hiddenClient, deal});
  Run("update DEALPROD set DEALPROD_SHIP = 7 where DEALPROD_ID = :0", {line});
  const QString oldName = Obj("CLIENT")->GetValueById(oldClient);

  LoginAs("ivanov");
  const std::vector<THistRow> rows = ReadRecordHistory(*Obj("DEAL"), deal);
  auto find = [&](const QString& ACapt) -> const THistRow* {
    for (const THistRow& r : rows)
      if (r.FieldCapt == ACapt) return &r;
    return nullptr;
  };
  const THistRow* client = find("Клиент");
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->User, "Соколова Анна Викторовна");
  EXPECT_EQ(client->KindText, "Изменение");
  EXPECT_EQ(client->Old, Variant(oldName)) << "his own client by its template";
  EXPECT_EQ(client->New, Variant(QString::number(hiddenClient))) << "a hidden one by its key";
  const THistRow* date = find("Дата");
  ASSERT_NE(date, nullptr);
  EXPECT_EQ(date->New, Variant(QDate(2026, 4, 5)));
  const THistRow* quantity = find(QStringLiteral("Товар сделки %1: Количество").arg(line));
  ASSERT_NE(quantity, nullptr);
  EXPECT_EQ(quantity->New.toFixed(), Fixed4::FromInt(7));
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_GT(rows[i - 1].HistId, rows[i].HistId);

  // A deal of the head of sales: he may list it, not open it.
  const int hiddenDeal =
      Int("select min(DEAL_ID) from DEAL where USR_ID = :0", {UserId("sokolova")});
  EXPECT_EQ(ErrorOf([&] { ReadRecordHistory(*Obj("DEAL"), hiddenDeal); }),
            "История записи объекта \"Сделка\" недоступна: у вас нет доступа к записи.");
  EXPECT_EQ(ErrorOf([&] { ReadDeletions(*Obj("DEAL")); }),
            "Историю удалений объекта \"Сделка\" просматривает только администратор.");
}

}  // namespace
