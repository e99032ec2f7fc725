// The schema statements the configurator runs: their exact texts, and what they do in the
// engine inside one write bracket.
#include <gtest/gtest.h>

#include "db/ddltext.h"
#include "support/demodb.h"
#include "support/expect.h"

namespace {

// Joins the given lines with a single newline between each and none at the end, so a multi-line
// statement can be written in the test one line per string.
QString lines(std::initializer_list<const char*> ALines) {
  QStringList list;
  for (const char* line : ALines) list << QString::fromUtf8(line);
  return list.join(QLatin1Char('\n'));
}

TEST(DdlText, EveryStatementIsTheGivenText) {
  // CreateTableTexts yields three statements for a table: the table with its key column, the
  // primary key constraint named PK_ plus the key column, and a sequence named after the key
  // column. DropTableTexts yields two: drop the table, then drop the sequence.
  const QStringList table = CreateTableTexts("DEAL", "DEAL_ID");
  const QStringList drop = DropTableTexts("DEAL", "DEAL_ID");
  // The summing triggers sit on the child table and are named after the total field with the
  // suffixes _AI, _AD and _AU. The sizes are asserted first so the indexing below cannot run past
  // the lists.
  const QStringList sums =
      AgrTriggerTexts("DEAL", "DEAL_SUM", "DEALPROD", "DEALPROD_PAY", "DEAL_ID", "DEAL_ID");
  ASSERT_EQ(table.size(), 3);
  ASSERT_EQ(drop.size(), 2);
  ASSERT_EQ(sums.size(), 3);
  // Each case pairs a produced text with its exact expected text. The label is streamed into a
  // failure so it shows which statement differs.
  struct Case {
    const char* What;
    QString Got;
    QString Expected;
  };
  // In the CreateFieldText cases the third argument adds "not null" and the fourth adds "default
  // 0". String, template, reference and date columns never take the default, and a key column
  // yields an empty text. For example, (false, true, ftBoolean) gives "BOOL default 0 " with a
  // blank where "not null" would go.
  const Case cases[] = {
      {"table", table[0], "create table DEAL (DEAL_ID PK NOT NULL)"},
      {"key", table[1], "alter table DEAL add constraint PK_DEAL_ID primary key (DEAL_ID)"},
      {"sequence", table[2], "create sequence DEAL_ID"},
      {"drop table", drop[0], "drop table DEAL"},
      {"drop sequence", drop[1], "drop sequence DEAL_ID"},
      // The empty "default 0" and "not null" places stay as blanks.
      {"integer", CreateFieldText("T", "F", false, false, ftInt, 0), "alter table T add F INTEG  "},
      {"integer, both", CreateFieldText("T", "F", true, true, ftInt, 0),
       "alter table T add F INTEG default 0 not null"},
      {"string", CreateFieldText("T", "F", false, true, ftString, 40),
       "alter table T add F varchar(40) character set UTF8  collate UNICODE_CI"},
      {"string, not null", CreateFieldText("T", "F", true, false, ftString, 40),
       "alter table T add F varchar(40) character set UTF8 not null collate UNICODE_CI"},
      {"template", CreateFieldText("T", "F", false, false, ftObjTempl, 100),
       "alter table T add F varchar(100) character set UTF8  collate UNICODE_CI"},
      {"reference", CreateFieldText("T", "F", false, true, ftFK, 0), "alter table T add F FK "},
      {"reference, not null", CreateFieldText("T", "F", true, false, ftFK, 0),
       "alter table T add F FK not null"},
      {"boolean", CreateFieldText("T", "F", false, true, ftBoolean, 0),
       "alter table T add F BOOL default 0 "},
      {"num182", CreateFieldText("T", "F", true, true, ftNum182, 0),
       "alter table T add F NUM182 default 0 not null"},
      {"num183", CreateFieldText("T", "F", false, false, ftNum183, 0),
       "alter table T add F NUM183  "},
      {"num184", CreateFieldText("T", "F", true, false, ftNum184, 0),
       "alter table T add F NUM184  not null"},
      {"date", CreateFieldText("T", "F", false, true, ftDate, 0), "alter table T add F DATEONLY "},
      {"date, not null", CreateFieldText("T", "F", true, false, ftDate, 0),
       "alter table T add F DATEONLY not null"},
      {"key column", CreateFieldText("T", "F", true, true, ftPK, 0), ""},
      {"drop column", DropFieldText("T", "F"), "alter table T drop F"},
      {"foreign key", CreateFKText("DEALPROD", "DEAL", "DEAL_ID", "DEAL_ID", "SET NULL"),
       lines({"alter table DEALPROD add constraint FK_DEALPROD_DEAL_ID",
              "foreign key (DEAL_ID) references DEAL(DEAL_ID)",
              "on delete SET NULL on update CASCADE"})},
      {"child-deleting trigger", CreateFKTriggerText("DEAL", "DEALPROD", "DEAL_ID", "DEAL_REF"),
       lines({"create trigger FK_DEAL_DEALPROD_BD0 for DEAL", "active before delete position 0",
              "as", "begin", "  delete", "  from DEALPROD", "  where DEAL_REF = OLD.DEAL_ID;",
              "end"})},
      {"drop child-deleting trigger", DropFKTriggerText("DEAL", "DEALPROD"),
       "drop trigger FK_DEAL_DEALPROD_BD0"},
      // The summing triggers count an empty amount as zero.
      {"after insert", sums[0],
       lines({"CREATE trigger DEAL_SUM_AI for DEALPROD", "active after insert position 0", "AS",
              "begin", "  if (coalesce(NEW.DEALPROD_PAY, 0) <> 0) then", "    update DEAL T",
              "    set T.DEAL_SUM = coalesce(T.DEAL_SUM, 0) + coalesce(NEW.DEALPROD_PAY, 0)",
              "    where T.DEAL_ID = NEW.DEAL_ID;", "end"})},
      {"after delete", sums[1],
       lines({"CREATE trigger DEAL_SUM_AD for DEALPROD", "active after delete position 0", "AS",
              "begin", "  if (coalesce(OLD.DEALPROD_PAY, 0) <> 0) then", "    update DEAL T",
              "    set T.DEAL_SUM = coalesce(T.DEAL_SUM, 0) - coalesce(OLD.DEALPROD_PAY, 0)",
              "    where T.DEAL_ID = OLD.DEAL_ID;", "end"})},
      {"after update", sums[2],
       lines({"CREATE trigger DEAL_SUM_AU for DEALPROD",
              "active after update position 0",
              "AS",
              "begin",
              "  if (NEW.DEAL_ID is not distinct from OLD.DEAL_ID) then",
              "    if (NEW.DEALPROD_PAY is distinct from OLD.DEALPROD_PAY) then",
              "      update DEAL T",
              "      set T.DEAL_SUM = coalesce(T.DEAL_SUM, 0) + coalesce(NEW.DEALPROD_PAY, 0) - "
              "coalesce(OLD.DEALPROD_PAY, 0)",
              "      where T.DEAL_ID = NEW.DEAL_ID;",
              "    else",
              "    begin",
              "    end",
              "  else",
              "    begin",
              "      if (coalesce(OLD.DEALPROD_PAY, 0) <> 0) then",
              "        update DEAL T",
              "        set T.DEAL_SUM = coalesce(T.DEAL_SUM, 0) - coalesce(OLD.DEALPROD_PAY, 0)",
              "        where T.DEAL_ID = OLD.DEAL_ID;",
              "      if (coalesce(NEW.DEALPROD_PAY, 0) <> 0) then",
              "        update DEAL T",
              "        set T.DEAL_SUM = coalesce(T.DEAL_SUM, 0) + coalesce(NEW.DEALPROD_PAY, 0)",
              "        where T.DEAL_ID = NEW.DEAL_ID;",
              "    end",
              "end"})},
  };
  // The check compares whole strings, so one extra or missing space makes a case fail.
  for (const Case& c : cases) EXPECT_EQ(c.Got, c.Expected) << c.What;
  // ftNone and ftFormula have no column text. The last test below shows CreateField refusing both.
  for (TFldType type : {ftNone, ftFormula}) EXPECT_FALSE(CreateFieldKnows(type)) << type;
}

class Ddl : public DemoDbTest {
 protected:
  // Each test runs as a logged-in user on top of the demo database set up by DemoDbTest.
  void SetUp() override {
    DemoDbTest::SetUp();
    LoginAs("zuvard");
  }
  // Returns 1 when a table of that name exists and 0 otherwise, so the sum of two calls is 2 after
  // CreateScratch and 0 after DropScratch.
  static int Exists(const char* ARelation) {
    return Int("select count(*) from RDB$RELATIONS where RDB$RELATION_NAME = :0", {ARelation});
  }
  // Reads of the scratch tables go through a write transaction of their own: a table the
  // long-lived read transaction has once read stays in use and cannot be dropped.
  static Variant Read(const QString& ASql, std::initializer_list<Variant> AValues = {}) {
    // Stays Null when the query returns no row; otherwise it takes the first column of the first
    // row.
    Variant result;
    InTransaction([&] {
      auto s = DB->CreateIBSQLC();
      s->SetSql(ASql);
      int i = 0;
      // Parameters are bound by position in the order given, matching the :0, :1 placeholders.
      for (const Variant& v : AValues) s->SetParam(i++, v);
      s->ExecQuery();
      fb::CloseOnExit closer(*s);
      result = s->Eof() ? Variant::Null() : s->Field(0);
    });
    return result;
  }
  // Multiplying by 100 and casting to integer makes the total comparable as whole cents. For
  // example, a total of 12.50 reads as 1250.
  static int Cents(int AParent) {
    return VarAsInt(
        Read("select cast(PAR_TOTAL * 100 as integer) from PAR where PAR_ID = :0", {AParent}));
  }
  // True only when parent AParent exists and its total is null. A total of zero is not null, so
  // this tells "never touched" apart from "summed to zero".
  static bool TotalIsNull(int AParent) {
    return VarAsInt(Read("select count(*) from PAR where PAR_ID = :0 and PAR_TOTAL is null",
                         {AParent})) == 1;
  }
  // A parent PAR with a summed total over the amounts of its children CHI, reference PAR_ID,
  // whose foreign key takes ARule.
  static void CreateScratch(TFKRule ARule) {
    // Nothing below commits on its own. Only bracket.Commit() keeps the schema; leaving the scope
    // without it takes every statement back, as the last test shows.
    TWriteBracket bracket;
    DB->CreateTable("PAR", "PAR_ID");
    DB->CreateField("PAR", "PAR_NAME", true, false, ftString, 40);
    DB->CreateTable("CHI", "CHI_ID");
    // The reference column is created nullable (no not null, no default) before CreateFK, because
    // the constraint needs the column to exist.
    DB->CreateField("CHI", "PAR_ID", false, false, ftFK, 0);
    DB->CreateFK("CHI", "PAR", "PAR_ID", "PAR_ID", ARule);
    // The amount column must exist before PAR_TOTAL, since the total's triggers on CHI read
    // CHI_AMT and CHI.PAR_ID.
    DB->CreateField("CHI", "CHI_AMT", false, false, ftNum182, 0);
    // PAR_TOTAL gets default 0 and is nullable. The four extra arguments name the child table, the
    // child's amount field, the parent key and the child's reference column; from them come the
    // triggers PAR_TOTAL_AI, PAR_TOTAL_AU and PAR_TOTAL_AD on CHI.
    DB->CreateField("PAR", "PAR_TOTAL", false, true, ftNum182, 0, "CHI", "CHI_AMT", "PAR_ID",
                    "PAR_ID");
    bracket.Commit();
  }
  // The child goes first because its foreign key refers to PAR. DropTable also removes the key's
  // sequence, and the total's triggers go with it.
  static void DropScratch() {
    TWriteBracket bracket;
    DB->DropTable("CHI", "CHI_ID");
    DB->DropTable("PAR", "PAR_ID");
    bracket.Commit();
  }
};

TEST_F(Ddl, TheSchemaFollowsAndTheTotalsKeepTheSumOfTheChildren) {
  // CreateScratch is called once here without a matching DropScratch.
  CreateScratch(fkCascade);
  EXPECT_EQ(Exists("PAR") + Exists("CHI"), 2);
  struct Column {
    const char *Table, *Field, *Domain;
    int NotNull;
  };
  // Key columns take the domain PK and are not null. The reference takes FK, and amounts and
  // totals take NUM182, all nullable.
  const Column columns[] = {{"PAR", "PAR_ID", "PK", 1},
                            {"PAR", "PAR_TOTAL", "NUM182", 0},
                            {"CHI", "PAR_ID", "FK", 0},
                            {"CHI", "CHI_AMT", "NUM182", 0},
                            {"CHI", "CHI_ID", "PK", 1}};
  for (const Column& c : columns) {
    EXPECT_EQ(Scalar("select trim(RDB$FIELD_SOURCE) from RDB$RELATION_FIELDS where "
                     "RDB$RELATION_NAME = :0 and RDB$FIELD_NAME = :1",
                     {c.Table, c.Field})
                  .toString(),
              c.Domain)
        << c.Field;
    EXPECT_EQ(Int("select coalesce(RDB$NULL_FLAG, 0) from RDB$RELATION_FIELDS where "
                  "RDB$RELATION_NAME = :0 and RDB$FIELD_NAME = :1",
                  {c.Table, c.Field}),
              c.NotNull)
        << c.Field;
  }
  // PAR_NAME was created with the not-null flag set, so RDB$NULL_FLAG is 1 for it.
  EXPECT_EQ(Int("select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'PAR' and "
                "RDB$FIELD_NAME = 'PAR_NAME' and RDB$NULL_FLAG = 1"),
            1);
  EXPECT_EQ(Int("select count(*) from RDB$RELATION_CONSTRAINTS where RDB$CONSTRAINT_NAME in "
                "('PK_PAR_ID', 'PK_CHI_ID', 'FK_CHI_PAR_ID')"),
            3);
  // The delete rule follows the TFKRule given to CreateFK, while the update rule is CASCADE in
  // every case, as the statement text also shows.
  EXPECT_EQ(Scalar("select trim(RDB$DELETE_RULE) || '/' || trim(RDB$UPDATE_RULE) from "
                   "RDB$REF_CONSTRAINTS where RDB$CONSTRAINT_NAME = 'FK_CHI_PAR_ID'")
                .toString(),
            "CASCADE/CASCADE");
  EXPECT_EQ(Int("select count(*) from RDB$TRIGGERS where RDB$RELATION_NAME = 'CHI' and "
                "RDB$TRIGGER_NAME in ('PAR_TOTAL_AI', 'PAR_TOTAL_AU', 'PAR_TOTAL_AD')"),
            3);
  // The key comes from the sequence named after the key column, starting at 1.
  EXPECT_EQ(DB->GetGenId("PAR_ID"), 1);

  // Parent 1 is inserted without a total, so it takes the default 0. Parent 2's total is then set
  // to null, so any trigger write to parent 2 would show up.
  InTransaction([] {
    Write("insert into PAR (PAR_ID, PAR_NAME) values (1, :0)", {"one"});
    Write("insert into PAR (PAR_ID, PAR_NAME) values (2, :0)", {"two"});
    // An empty total shows that nothing touched the parent.
    Write("update PAR set PAR_TOTAL = null where PAR_ID = 2");
  });
  // Parent 1 reads 0 from the column default, before any child row exists.
  EXPECT_EQ(Cents(1), 0);
  struct Step {
    const char* What;
    const char* Sql;
    // Two is the expected value of parent 2 in cents, or -1 while its total is still null.
    int One;  // -1: PAR_TOTAL of parent 2 still empty
    int Two;
  };
  // Traced through the triggers: inserting 12.50 into parent 1 gives 1250. Moving it to parent 2
  // takes the after-update else branch, subtracting from 1 (0) and adding to 2 (null counts as 0,
  // so 1250). Changing it to 20 in place adds 20 - 12.50 for 2000. Moving CHI 2 from parent 2 to
  // parent 1 with 5 becoming 7 subtracts 5 from 2 (2000) and adds 7 to 1 (700).
  const Step steps[] = {
      {"a zero amount never updates", "insert into CHI (CHI_ID, PAR_ID, CHI_AMT) values (1, 2, 0)",
       0, -1},
      {"an empty amount neither", "insert into CHI (CHI_ID, PAR_ID, CHI_AMT) values (2, 2, null)",
       0, -1},
      {"a zero amount moved", "update CHI set PAR_ID = 1 where CHI_ID = 1", 0, -1},
      {"a zero amount deleted", "delete from CHI where CHI_ID = 1", 0, -1},
      {"an amount inserted", "insert into CHI (CHI_ID, PAR_ID, CHI_AMT) values (3, 1, 12.50)", 1250,
       -1},
      {"the amount moves between parents", "update CHI set PAR_ID = 2 where CHI_ID = 3", 0, 1250},
      {"only the amount changes", "update CHI set CHI_AMT = 20 where CHI_ID = 3", 0, 2000},
      {"an empty amount given later", "update CHI set CHI_AMT = 5 where CHI_ID = 2", 0, 2500},
      {"amount and parent change together",
       "update CHI set CHI_AMT = 7, PAR_ID = 1 where CHI_ID = 2", 700, 2000},
      {"an amount emptied", "update CHI set CHI_AMT = null where CHI_ID = 2", 0, 2000},
      {"a row deleted", "delete from CHI where CHI_ID = 3", 0, 0},
  };
  for (const Step& s : steps) {
    // Each step commits alone, so the triggers have run before Cents reads the totals in a
    // transaction of its own.
    InTransaction([&] { Write(s.Sql); });
    EXPECT_EQ(Cents(1), s.One) << s.What;
    if (s.Two < 0)
      EXPECT_TRUE(TotalIsNull(2)) << s.What;
    else
      EXPECT_EQ(Cents(2), s.Two) << s.What;
  }
}

TEST_F(Ddl, EachDeleteRuleAndTheChildDeletingTrigger) {
  struct Rule {
    TFKRule Rule;
    const char* Sql;
  };
  // Each pass creates the same table, sequence and trigger names, so the previous pass's
  // DropScratch must have removed all of them or the next CreateScratch would be refused.
  for (const Rule& r :
       {Rule{fkNoAction, "NO ACTION"}, Rule{fkCascade, "CASCADE"}, Rule{fkSetNull, "SET NULL"}}) {
    CreateScratch(r.Rule);
    EXPECT_EQ(Scalar("select trim(RDB$DELETE_RULE) from RDB$REF_CONSTRAINTS where "
                     "RDB$CONSTRAINT_NAME = 'FK_CHI_PAR_ID'")
                  .toString(),
              r.Sql);
    // DropField goes through its own committed transaction, before DropScratch runs.
    InTransaction([] { DB->DropField("PAR", "PAR_NAME"); });
    EXPECT_EQ(Int("select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'PAR' and "
                  "RDB$FIELD_NAME = 'PAR_NAME'"),
              0);
    DropScratch();
    EXPECT_EQ(Exists("PAR") + Exists("CHI"), 0);
    // Dropping the tables also removed both sequences and, below, every PAR_TOTAL_ trigger.
    EXPECT_EQ(Int("select count(*) from RDB$GENERATORS where RDB$GENERATOR_NAME in ('PAR_ID', "
                  "'CHI_ID')"),
              0);
    EXPECT_EQ(Int("select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME starting with "
                  "'PAR_TOTAL_'"),
              0);
  }
  // fkNone has no SQL rule, so CreateFK throws with the message from TDB.FKRuleToSQL.
  EXPECT_EQ(ErrorOf([] { DB->CreateFK("CHI", "PAR", "PAR_ID", "PAR_ID", fkNone); }),
            "TDB.FKRuleToSQL: Правило удаления не указано.");

  // Under "no action" only the trigger lets a parent with children go, and it takes them.
  CreateScratch(fkNoAction);
  InTransaction([] {
    Write("insert into PAR (PAR_ID, PAR_NAME) values (1, 'one')");
    Write("insert into CHI (CHI_ID, PAR_ID, CHI_AMT) values (1, 1, 3)");
  });
  // Under NO ACTION the child row that refers to parent 1 makes the engine refuse the delete, and
  // the transaction throws.
  EXPECT_ANY_THROW(InTransaction([] { Write("delete from PAR where PAR_ID = 1"); }));
  // The trigger is named FK_ plus the parent, the child and BD0. It runs before delete on PAR and
  // deletes the CHI rows whose PAR_ID equals the old key, so no child remains when the constraint
  // is checked.
  InTransaction([] { DB->CreateFKTrigger("PAR", "CHI", "PAR_ID", "PAR_ID"); });
  EXPECT_EQ(Int("select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME = 'FK_PAR_CHI_BD0' and "
                "RDB$RELATION_NAME = 'PAR'"),
            1);
  InTransaction([] { Write("delete from PAR where PAR_ID = 1"); });
  // Read is used because CHI is a scratch table: a read through the long-lived read transaction
  // would keep it in use.
  EXPECT_EQ(VarAsInt(Read("select count(*) from CHI")), 0);
  InTransaction([] { DB->DropFKTrigger("PAR", "CHI"); });
  EXPECT_EQ(Int("select count(*) from RDB$TRIGGERS where RDB$TRIGGER_NAME = 'FK_PAR_CHI_BD0'"), 0);
}

TEST_F(Ddl, NothingStaysOfAChangeThatFailsOrIsNotCommitted) {
  // A type without a column is refused before anything runs.
  for (TFldType type : {ftNone, ftFormula}) {
    // The bracket is never committed, so each pass ends in a rollback.
    TWriteBracket bracket;
    // The message names the type through FldTypeToCapt.
    EXPECT_EQ(
        ErrorOf([&] { DB->CreateField("DEAL", "DEAL_X", false, false, type, 0); }),
        QString("TDB.CreateField: Неизвестный тип поля \"%1\".").arg(DB->FldTypeToCapt(type)));
  }
  // The operations never commit: the caller's rollback takes everything back, including
  // what ran before the failing statement.
  EXPECT_ANY_THROW({
    TWriteBracket bracket;
    DB->CreateTable("PAR", "PAR_ID");
    DB->CreateField("DEAL", "DEAL_X", false, true, ftInt, 0);
    DB->CreateTable("DEAL", "DEAL_ID");
  });
  // Three statements ran: a table that did not exist, a column on DEAL, then CreateTable("DEAL"),
  // which throws because DEAL already exists. Leaving the bracket without Commit undid the first
  // two as well.
  EXPECT_EQ(Exists("PAR"), 0);
  EXPECT_EQ(Int("select count(*) from RDB$RELATION_FIELDS where RDB$FIELD_NAME = 'DEAL_X'"), 0);
  EXPECT_EQ(Int("select count(*) from RDB$GENERATORS where RDB$GENERATOR_NAME = 'PAR_ID'"), 0);
  {
    // This statement succeeds, but the bracket is left without Commit, so the table is gone again
    // at the closing brace.
    TWriteBracket bracket;
    DB->CreateTable("PAR", "PAR_ID");
  }
  EXPECT_EQ(Exists("PAR"), 0);
}

}  // namespace
