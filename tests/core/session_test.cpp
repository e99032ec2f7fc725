// The data-access layer and the database session against the real engine.
#include <gtest/gtest.h>
#include <QFile>

#include "db/fbclient.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "support/expect.h"
#include "support/fixededges.h"
#include "support/testdb.h"

namespace {

// Outside quotes and comments each :name becomes "?". Names lists each distinct name once, in
// first-seen order, and Slots gives the name index of each "?": A→0, 0→1, A→0 again, B_1→2.
TEST(ParseParams, NamedAndNumberedOutsideQuotesAndComments) {
  const fb::ParsedSql p = fb::ParseParams(
      "select ':X' as \"a:b\", :A, :0 /* :C */ -- :D\n from T where F = :A and G = :B_1");
  EXPECT_EQ(p.Positional,
            "select ':X' as \"a:b\", ?, ? /* :C */ -- :D\n from T where F = ? and G = ?");
  EXPECT_EQ(p.Names, QStringList({"A", "0", "B_1"}));
  EXPECT_EQ(p.Slots, (std::vector<int>{0, 1, 0, 2}));
}

class Statements : public DbTest {
 protected:
  // Creates TST with columns of the domains PK, NUM182, NUM184, DATEONLY, INTEG and BOOL, which
  // the tests below write and read back.
  void SetUp() override {
    DbTest::SetUp();
    ExecWrite(
        "create table TST (TST_ID PK not null, TST_S varchar(20) character set UTF8, "
        "TST_N2 NUM182, TST_N4 NUM184, TST_D DATEONLY, TST_I INTEG, TST_B BOOL)");
  }
};

TEST_F(Statements, RoundTripsEveryValueKind) {
  struct Row {
    Variant s, n2, n4, d, i, b;
  };
  // The rows cover non-ASCII text, an empty string, negative and tiny fixed-point values, the
  // lowest int allowed here, a leap day, a large NUM182 and a row of nulls.
  const Row rows[] = {
      {QString::fromUtf8("Привет, мир"), 1234.56, 0.0001, QDate(2026, 12, 31), 7, 1},
      {"", -0.01, -12345.6789, QDate(1858, 11, 17), -2147483647, 0},
      {Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(),
       Variant::Null()},
      {"x", 99999999999.99, 2.5, QDate(2000, 2, 29), 0, 1},
  };
  DB->StartTransaction();
  auto ins = DB->CreateIBSQLC();
  ins->SetSql(
      "insert into TST (TST_ID, TST_S, TST_N2, TST_N4, TST_D, TST_I, TST_B) "
      "values (:ID, :S, :N2, :N4, :D, :I, :B)");
  int id = 0;
  for (const Row& r : rows) {
    // One prepared insert is re-executed with new named parameters for each row, and each run must
    // affect exactly one row.
    ins->SetParam("ID", ++id);
    ins->SetParam("S", r.s);
    ins->SetParam("N2", r.n2);
    ins->SetParam("N4", r.n4);
    ins->SetParam("D", r.d);
    ins->SetParam("I", r.i);
    ins->SetParam("B", r.b);
    ins->ExecQuery();
    EXPECT_EQ(ins->RowsAffected(), 1);
  }
  ins.reset();
  DB->CommitTransaction();

  auto sel = DB->CreateIBSQLS();
  sel->SetSql("select TST_S, TST_N2, TST_N4, TST_D, TST_I, TST_B from TST order by TST_ID");
  sel->ExecQuery();
  for (const Row& r : rows) {
    ASSERT_FALSE(sel->Eof());
    EXPECT_EQ(sel->Field("TST_S"), r.s.isNull() ? Variant::Null() : r.s);
    EXPECT_EQ(sel->Field("tst_n2"), r.n2);  // by name, any case
    // Index 2 is TST_N4, so this reads a field by position rather than by name.
    EXPECT_EQ(sel->Field(2), r.n4);
    EXPECT_EQ(sel->Field("TST_D"), r.d);
    EXPECT_EQ(sel->Field("TST_I"), r.i);
    EXPECT_EQ(sel->Field("TST_B"), r.b);
    sel->Next();
  }
  EXPECT_TRUE(sel->Eof());
}

TEST_F(Statements, FixedPointIsScaledExactly) {
  // 0.1 + 0.2 style values must land on the exact decimal, not one cent off.
  ExecWrite("insert into TST (TST_ID, TST_N2, TST_N4) values (1, 0.29, 1.0005)");
  auto s = DB->CreateIBSQLS();
  s->SetSql("select TST_N2 * 100 as C, TST_N4 from TST where TST_N2 = :V");
  // 0.1 + 0.19 is not exactly 0.29 as a double; it must be scaled to 29 hundredths, or the where
  // clause finds no row and the assertion on Eof fails.
  s->SetParam("V", 0.1 + 0.19);
  s->ExecQuery();
  ASSERT_FALSE(s->Eof());
  EXPECT_EQ(s->Field("C").toDouble(), 29.0);
  EXPECT_EQ(s->Field("TST_N4").toDouble(), 1.0005);
}

TEST_F(Statements, FixedPointValuesRoundTripExactlyThroughTheColumns) {
  InTransaction([&] {
    int id = 0;
    for (const FixedEdge& c : kFixedEdges) {
      const QString text = QString::fromLatin1(c.Text);
      // Each edge text is converted for both scales before the write, so the same literal is
      // stored at 2 and at 4 decimals.
      Write("insert into TST (TST_ID, TST_N2, TST_N4) values (:0, :1, :2)",
            {++id, DB->StrToVarByFldType(text, ftNum182), DB->StrToVarByFldType(text, ftNum184)});
    }
  });
  auto sel = DB->CreateIBSQLS();
  sel->SetSql("select TST_N2, TST_N4, TST_N4 * 1 as M from TST order by TST_ID");
  sel->ExecQuery();
  for (const FixedEdge& c : kFixedEdges) {
    ASSERT_FALSE(sel->Eof());
    // TST_N4 must come back as Fixed and format to the original text, TST_N2 to the table's
    // two-place text, and the computed N4 * 1 must still read as the same text.
    EXPECT_EQ(sel->Field("TST_N4").type(), Variant::Type::Fixed);
    EXPECT_EQ(DB->VarToStrByFldType(sel->Field("TST_N4"), ftNum184), c.Text);
    EXPECT_EQ(DB->VarToStrByFldType(sel->Field("TST_N2"), ftNum182), c.Num182);
    EXPECT_EQ(sel->Field("M").toString(), c.Text);
    sel->Next();
  }
  // Bound back as a parameter, each value finds its own row and no other.
  sel->SetSql("select count(*) from TST where TST_N4 = :V");
  // A count of exactly 1 for each value shows that no two edge values collide at four decimals.
  for (const FixedEdge& c : kFixedEdges) {
    sel->SetParam("V", DB->StrToVarByFldType(c.Text, ftNum184));
    sel->ExecQuery();
    EXPECT_EQ(sel->Field(0), Variant(1)) << c.Text;
  }
  sel->Close();
}

TEST_F(Statements, OutOfRangeParametersRaiseInsteadOfWrapping) {
  ExecWrite("insert into TST (TST_ID, TST_N2, TST_N4, TST_D) values (1, 5, 5, '2026-01-01')");
  auto s = DB->CreateIBSQLS();
  const QString outOfRange =
      QString::fromUtf8("Значение параметра \"V\" вне допустимого диапазона.");
  const QString noDate = "Could not convert variant of type (Integer) into type (Date)";
  struct Case {
    const char* sql;
    Variant value;
    QString error;
  } cases[] = {
      // 10^17 scaled by 100 wraps a 64-bit integer to a negative number: every row matched.
      {"select count(*) from TST where TST_N2 < :V", qint64(100000000000000000), outOfRange},
      {"select count(*) from TST where TST_N4 < :V", qint64(1000000000000000), outOfRange},
      {"select count(*) from TST where TST_N2 < :V", 1e17, outOfRange},
      {"select count(*) from TST where TST_D < :V", qint64(1) << 40, noDate},
      {"select count(*) from TST where TST_D < :V", -700000, outOfRange},  // before the year 1
      {"select count(*) from TST where TST_D < :V", 3000000, outOfRange},  // after the year 9999
  };
  for (const Case& c : cases) {
    s->SetSql(c.sql);
    s->SetParam("V", c.value);
    EXPECT_EQ(ErrorOf([&] { s->ExecQuery(); }), c.error)
        << c.sql << " " << c.value.toString().toStdString();
  }
  // Within range the same parameters work: an integer as a date counts days from 30.12.1899.
  s->SetSql("select count(*) from TST where TST_D = :V");
  // 2026-01-01 counted in days from 1899-12-30 is the date of the only row.
  s->SetParam("V", QDate(2026, 1, 1).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
  s->ExecQuery();
  EXPECT_EQ(s->Field(0), Variant(1));
  s->SetSql("select count(*) from TST where TST_N4 < :V and TST_N2 < :V");
  // 10^13 scales to 10^15 and 10^17, both inside 64 bits, and the row holding 5 matches.
  s->SetParam("V", qint64(10000000000000));
  s->ExecQuery();
  EXPECT_EQ(s->Field(0), Variant(1));
  s->Close();
}

TEST_F(Statements, LongTextIsStoredWholeOrRefusedNeverCut) {
  ExecWrite(
      "create table TXT (TXT_ID PK not null, TXT_S varchar(8000) character set UTF8, "
      "TXT_B blob sub_type text character set UTF8)");
  auto text = [](int ALength, QChar AChar) { return QString(ALength, AChar); };
  const QString cyrillic8000 = text(8000, QChar(0x0416));  // 16,000 bytes
  // The blobs cover exactly 64 KiB, more than that plus a two-byte letter, 80,000 bytes of
  // two-byte letters, and an empty text; each is checked by length as well as by value.
  const QString blobs[] = {text(65536, u'a'), text(70000, u'b') + QString::fromUtf8("ё"),
                           text(40000, QChar(0x0416)), ""};
  InTransaction([&] {
    Write("insert into TXT (TXT_ID, TXT_S, TXT_B) values (1, :0, :1)", {cyrillic8000, blobs[0]});
    for (int i = 1; i < 4; ++i)
      Write("insert into TXT (TXT_ID, TXT_B) values (:0, :1)", {i + 1, blobs[i]});
  });
  EXPECT_EQ(Scalar("select TXT_S from TXT where TXT_ID = 1"), cyrillic8000);
  for (int i = 0; i < 4; ++i) {
    const Variant stored = Scalar("select TXT_B from TXT where TXT_ID = :0", {i + 1});
    EXPECT_EQ(stored.toString().size(), blobs[i].size()) << i;
    EXPECT_EQ(stored, blobs[i]) << i;
  }
  // Longer than the column: the engine refuses; longer than any string parameter: the program.
  auto insert = [](const QString& AText) {
    InTransaction([&] { Write("insert into TXT (TXT_ID, TXT_S) values (9, :0)", {AText}); });
  };
  try {
    // 8001 two-byte letters are 16,002 bytes, under the program's parameter limit, so the engine
    // gives the refusal.
    insert(cyrillic8000 + "x");
    ADD_FAILURE() << "8001 characters went into 8000";
  } catch (const fb::Error& e) {
    EXPECT_TRUE(e.Message().contains("truncation")) << e.Message().toStdString();
  }
  // ASCII texts from 32,766 bytes up are refused by the program before the engine sees them.
  for (int length : {32766, 65536, 70000})
    EXPECT_EQ(ErrorOf([&] { insert(text(length, u'c')); }),
              QString::fromUtf8("Текст параметра \"0\" длиннее 32765 байт, больших строк "
                                "параметр не принимает."))
        << length;
  // None of the refused inserts left a row behind.
  EXPECT_EQ(Scalar("select count(*) from TXT where TXT_ID = 9"), Variant(0));
}

TEST_F(Statements, ParameterErrorsRaiseAtOnce) {
  auto s = DB->CreateIBSQLS();
  s->SetSql("select TST_ID from TST where TST_I = :A and TST_S = :B");
  // An unknown name is refused when it is set; the missing B is refused only at ExecQuery.
  EXPECT_THROW(s->SetParam("C", 1), Exception);
  s->SetParam("A", 1);
  EXPECT_THROW(s->ExecQuery(), Exception);  // B never bound
  s->SetParam("B", "x");
  EXPECT_NO_THROW(s->ExecQuery());
  EXPECT_TRUE(s->Eof());
  // Reading a field at Eof or by an unknown name throws instead of returning a value.
  EXPECT_THROW(s->Field(0), Exception);
  EXPECT_THROW(s->FieldIndex("NOPE"), Exception);
}

TEST_F(Statements, EngineErrorsCarryTheEngineText) {
  auto s = DB->CreateIBSQLS();
  s->SetSql("select NOPE from TST");
  try {
    s->ExecQuery();
    FAIL() << "no error";
  } catch (const fb::Error& e) {
    EXPECT_TRUE(e.Message().contains("NOPE")) << e.Message().toStdString();
    // The message names the bad column, and the engine's error code is kept alongside it.
    EXPECT_NE(e.Code(), 0);
  }
}

TEST_F(Statements, RolledBackWriteLeavesNothingAndClosesTheBracket) {
  DB->StartTransaction();
  {
    auto s = DB->CreateIBSQLC();
    s->SetSql("insert into TST (TST_ID) values (1)");
    s->ExecQuery();
  }
  // The insert is rolled back, so the count seen afterwards must be 0 and no transaction may stay
  // open.
  DB->RollbackTransaction();
  EXPECT_FALSE(DB->InTransaction());
  auto s = DB->CreateIBSQLS();
  s->SetSql("select count(*) from TST");
  s->ExecQuery();
  EXPECT_EQ(s->Field(0), Variant(0));
}

TEST_F(Statements, ReadTransactionSeesCommittedWritesAtOnce) {
  auto s = DB->CreateIBSQLS();
  s->SetSql("select count(*) from TST");
  s->ExecQuery();
  EXPECT_EQ(s->Field(0), Variant(0));
  ExecWrite("insert into TST (TST_ID) values (5)");
  // Re-running the same read statement sees the row committed after its first run.
  s->ExecQuery();
  EXPECT_EQ(s->Field(0), Variant(1));
}

using Session = DbTest;

TEST_F(Session, LoginComparesLoginAndDigest) {
  EXPECT_TRUE(DB->Login("zuvard", TestPassword("zuvard")));
  EXPECT_EQ(DB->CurrentUserId, 1);
  EXPECT_FALSE(DB->CurrentUserName.isEmpty());
  // A failed login resets CurrentUserId to 0 and the name to empty; an unknown login fails too.
  EXPECT_FALSE(DB->Login("zuvard", "wrong"));
  EXPECT_EQ(DB->CurrentUserId, 0);
  EXPECT_EQ(DB->CurrentUserName, "");
  EXPECT_FALSE(DB->Login("nobody", TestPassword("nobody")));
}

TEST_F(Session, GenIdDrawsPastARolledBackWrite) {
  // A sequence value is not returned by a rollback, so the next draw is first + 1.
  const int first = DB->GetGenId("USR_ID");
  DB->StartTransaction();
  {
    auto s = DB->CreateIBSQLC();
    s->SetSql("insert into USR (USR_ID, USR_LOGIN) values (:ID, 'temp')");
    s->SetParam("ID", first);
    s->ExecQuery();
  }
  DB->RollbackTransaction();
  EXPECT_EQ(DB->GetGenId("USR_ID"), first + 1);
  // The unknown sequence throws, and the following draw must still work and give first + 2.
  EXPECT_THROW(DB->GetGenId("NO_SUCH_SEQUENCE"), fb::Error);
  // The statement was closed after the failure: the next draw still works.
  EXPECT_EQ(DB->GetGenId("USR_ID"), first + 2);
}

TEST_F(Session, WriteConflictFailsAtOnce) {
  // nowait: a lock conflict raises immediately instead of waiting.
  fb::Attachment other;
  // A separate attachment updates USR row 1 in a nowait transaction and holds it. DB's update of
  // the same row must then throw instead of blocking the test; both transactions are rolled back
  // afterwards.
  other.Attach(File.Path(), ConnectionParams());
  fb::Transaction tr(other, fb::TransactionKind::ReadCommittedNoWait);
  tr.Start();
  fb::Statement upd(other, tr);
  upd.SetSql("update USR set USR_NAME = 'a' where USR_ID = 1");
  upd.ExecQuery();
  DB->StartTransaction();
  auto s = DB->CreateIBSQLC();
  s->SetSql("update USR set USR_NAME = 'b' where USR_ID = 1");
  EXPECT_THROW(s->ExecQuery(), fb::Error);
  DB->RollbackTransaction();
  tr.Rollback();
}

TEST_F(Session, ClearAndDisconnect) {
  DB->Load();
  EXPECT_TRUE(DB->Loaded());
  DB->Clear();
  EXPECT_FALSE(DB->Loaded());
  DB->Disconnect();
  EXPECT_FALSE(DB->Connected());
  DB->Connect();
  EXPECT_TRUE(DB->Connected());
}

// Returns the exception's message, or "<connected>" when Connect succeeds.
QString connectError(TDB& ADb) {
  try {
    ADb.Connect();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "<connected>";
}

TEST(SessionConnect, SecondAttachmentInTheSameProcessIsRefused) {
  TestDatabase file;
  fb::Attachment other;
  // An attachment made by fb::Attachment in this process holds the file, so TDB's Connect must be
  // refused and leave its own connection detached.
  other.Attach(file.Path(), ConnectionParams());
  TDB db;
  db.SetDatabaseName(file.Path());
  EXPECT_EQ(connectError(db), QString::fromUtf8(kSecondCopyMessage));
  EXPECT_FALSE(db.Connected());
  EXPECT_FALSE(db.Connection().Attached());
}

TEST(SessionConnect, SecondProgramHoldingTheFileIsRefused) {
  TestDatabase file;
  // The holder keeps the file for its lifetime, and the connect during that time gets the same
  // refusal.
  HeldDatabase holder(file.Path());
  TDB db;
  db.SetDatabaseName(file.Path());
  EXPECT_EQ(connectError(db), QString::fromUtf8(kSecondCopyMessage));
  EXPECT_FALSE(db.Connected());
}

TEST(SessionConnect, MissingFileGivesTheEngineMessage) {
  TestDatabase file;
  TDB db;
  db.SetDatabaseName(file.Dir().filePath("missing.fdb"));
  // The engine's message comes as the inner error of the one that says what to do.
  try {
    db.Connect();
    FAIL() << "connected to a missing file";
  } catch (const ExceptionPos& outer) {
    // The outer exception carries the engine error as its inner one, and that message names the
    // missing file.
    try {
      std::rethrow_exception(outer.Inner());
    } catch (const fb::Error& e) {
      EXPECT_TRUE(e.Message().contains("missing.fdb")) << e.Message().toStdString();
    }
  }
  EXPECT_FALSE(db.Connected());
}

TEST(SessionConnect, FreeAfterTheHolderLeaves) {
  TestDatabase file;
  { HeldDatabase holder(file.Path()); }
  TDB db;
  db.SetDatabaseName(file.Path());
  EXPECT_NO_THROW(db.Connect());
  EXPECT_TRUE(db.Connected());
}

}  // namespace
