/*
 * Generates and installs the triggers that record row history into HIST, and supplies the
 * statements that add HIST to an older database. HistTriggerTexts builds the trigger SQL.
 * CreateHistTriggers finds the table's single-column primary key and its columns in the catalogue,
 * leaves out the key and secret columns, and runs the three texts. All catalogue reads and DDL go
 * through one caller-supplied statement. Each query is therefore read to its end into a list
 * before the next SQL is set on that statement.
 */
#include "db/history.h"

#include <vector>

#include "db/errors.h"
#include "db/utils.h"

namespace {

QString Quoted(const QString& AText) {
  QString text = AText;
  // Doubling single quotes makes any text a valid SQL string literal: it's becomes 'it''s'.
  text.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QStringList ReadColumn(fb::Statement& AStatement, const QString& ASql, const QString& AParam) {
  AStatement.SetSql(ASql);
  AStatement.SetParam(0, AParam);
  QStringList result;
  fb::CloseOnExit closer(AStatement);
  for (AStatement.ExecQuery(); !AStatement.Eof(); AStatement.Next())
    result << AStatement.Field(0).toString().trimmed();
  return result;
}

void Run(fb::Statement& AWrite, const QString& ASql) {
  AWrite.SetSql(ASql, false);
  AWrite.ExecQuery();
  AWrite.Close();
}

}  // namespace

QStringList HistTriggerNames(int AObjId) {
  // Object 12 gives HIST12_I, HIST12_U and HIST12_D, in the same insert, update, delete order that
  // HistTriggerTexts relies on.
  const QString base = QStringLiteral("HIST%1_").arg(AObjId);
  return {base + QLatin1Char('I'), base + QLatin1Char('U'), base + QLatin1Char('D')};
}

QStringList HistTriggerTexts(int AObjId, const QString& ATable, const QString& AKey,
                             const QStringList& AColumns) {
  const QStringList names = HistTriggerNames(AObjId);
  struct Kind {
    const char* Event;
    THistKind Code;
    // The context record that still holds the key: new after an insert, old after an update or
    // delete.
    const char* Rec;
  };
  const Kind kinds[] = {{"insert", THistKind::Insert, "new"},
                        {"update", THistKind::Update, "old"},
                        {"delete", THistKind::Delete, "old"}};
  QStringList texts;
  for (int i = 0; i < 3; ++i) {
    const Kind& k = kinds[i];
    // create or alter lets the same text replace existing triggers. Each firing reads the user key
    // once into u.
    QString text =
        QStringLiteral(
            "create or alter trigger %1 for %2 active after %3 position 32000 as\n"
            "declare variable u integer;\n"
            "begin\n"
            "  u = rdb$get_context('USER_SESSION', '%4');\n")
            .arg(names[i], ATable, QLatin1String(k.Event), QLatin1String(kHistUserVariable));
    // One row without a field marks the record's coming and going, whatever its values.
    if (k.Code != THistKind::Update)
      text += QStringLiteral(
                  "  insert into HIST (HIST_ID, OBJ_ID, HIST_TABLE, HIST_REC, HIST_KIND, "
                  "HIST_TIME, USR_ID)\n"
                  "    values (next value for HIST_ID, %1, '%2', %3.%4, %5, current_timestamp, "
                  ":u);\n")
                  .arg(AObjId)
                  .arg(ATable, QLatin1String(k.Rec), AKey)
                  .arg(static_cast<int>(k.Code));
    // For an insert into DEAL keyed by DEAL_ID as object 12, a column X yields: if (new.X is not
    // null) then insert a row with values (next value for HIST_ID, 12, 'DEAL', new.DEAL_ID, 1,
    // current_timestamp, :u, 'X', null, new.X).
    for (const QString& column : AColumns) {
      QString condition, oldValue, newValue;
      switch (k.Code) {
        case THistKind::Insert:
          condition = QStringLiteral("new.%1 is not null").arg(column);
          oldValue = QStringLiteral("null");
          newValue = QStringLiteral("new.") + column;
          break;
        case THistKind::Update:
          // is distinct from treats two nulls as equal and null against a value as a change, so an
          // update logs only real changes.
          condition = QStringLiteral("old.%1 is distinct from new.%1").arg(column);
          oldValue = QStringLiteral("old.") + column;
          newValue = QStringLiteral("new.") + column;
          break;
        case THistKind::Delete:
          condition = QStringLiteral("old.%1 is not null").arg(column);
          oldValue = QStringLiteral("old.") + column;
          newValue = QStringLiteral("null");
          break;
      }
      text += QStringLiteral(
                  "  if (%1) then\n"
                  "    insert into HIST (HIST_ID, OBJ_ID, HIST_TABLE, HIST_REC, HIST_KIND, "
                  "HIST_TIME, USR_ID, HIST_FIELD, HIST_OLD, HIST_NEW)\n"
                  "    values (next value for HIST_ID, %2, '%3', %4.%5, %6, current_timestamp, "
                  ":u, '%7', %8, %9);\n")
                  .arg(condition)
                  .arg(AObjId)
                  .arg(ATable, QLatin1String(k.Rec), AKey)
                  .arg(static_cast<int>(k.Code))
                  .arg(column, oldValue, newValue);
    }
    text += QStringLiteral("end");
    texts << text;
  }
  return texts;
}

bool IsSecretColumn(const QString& ATable, const QString& AColumn) {
  // Only the USR table's USR_PAS column matches, in any letter case.
  return ATable.compare(QLatin1String("USR"), Qt::CaseInsensitive) == 0 &&
         AColumn.compare(QLatin1String("USR_PAS"), Qt::CaseInsensitive) == 0;
}

void DropHistTriggers(fb::Statement& AWrite, int AObjId) {
  QStringList existing;
  for (const QString& name : HistTriggerNames(AObjId)) {
    // Each name is looked up first because dropping a trigger that does not exist fails. All
    // lookups end before any drop, since both share AWrite.
    if (!ReadColumn(AWrite,
                    QStringLiteral("select RDB$TRIGGER_NAME from RDB$TRIGGERS where "
                                   "RDB$TRIGGER_NAME = :0"),
                    name)
             .isEmpty())
      existing << name;
  }
  for (const QString& name : existing) Run(AWrite, QStringLiteral("drop trigger ") + name);
}

void CreateHistTriggers(fb::Statement& AWrite, int AObjId, const QString& ATable) {
  // Unquoted names are stored upper-case in the catalogue, so the lookups and the generated text
  // use the upper-case name.
  const QString table = ATable.toUpper();
  const QStringList keys = ReadColumn(
      AWrite,
      QStringLiteral("select S.RDB$FIELD_NAME from RDB$RELATION_CONSTRAINTS C "
                     "join RDB$INDEX_SEGMENTS S on S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
                     "where C.RDB$RELATION_NAME = :0 and C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"),
      table);
  // A key of zero columns, or of several, cannot fill the single integer HIST_REC, so such a table
  // is refused.
  if (keys.size() != 1)
    throw Exception(
        QStringLiteral("У таблицы %1 нет ключа из одного поля: её историю вести нельзя.")
            .arg(table));
  QStringList columns;
  for (const QString& column :
       ReadColumn(AWrite,
                  QStringLiteral("select RDB$FIELD_NAME from RDB$RELATION_FIELDS where "
                                 "RDB$RELATION_NAME = :0 order by RDB$FIELD_POSITION, "
                                 "RDB$FIELD_NAME"),
                  table))
    if (column != keys.front() && !IsSecretColumn(table, column)) columns << column;
  for (const QString& text : HistTriggerTexts(AObjId, table, keys.front(), columns))
    Run(AWrite, text);
}

void CreateFlaggedHistTriggers(fb::Statement& AWrite) {
  AWrite.SetSql(QStringLiteral(
      "select OBJ_ID, OBJ_TABLE from OBJ where OBJ_HIST = 1 and OBJ_META = 0 order by OBJ_ID"));
  std::vector<std::pair<int, QString>> objects;
  {
    fb::CloseOnExit closer(AWrite);
    // The objects are gathered, and the query closed, before any trigger is made, because
    // CreateHistTriggers resets the same statement.
    for (AWrite.ExecQuery(); !AWrite.Eof(); AWrite.Next())
      objects.emplace_back(VarAsInt(AWrite.Field(0)), AWrite.Field(1).toString());
  }
  for (const auto& [id, table] : objects) CreateHistTriggers(AWrite, id, table);
}

// The statements must run in this order: the table before its key, sequence and index, and the OBJ
// column before the FLD row that describes it.
QStringList HistSchemaUpgradeStatements() {
  return {
      QStringLiteral("create table HIST (\n"
                     "  HIST_ID PK not null,\n"
                     "  OBJ_ID integer not null,\n"
                     "  HIST_TABLE varchar(31) character set UTF8 not null,\n"
                     "  HIST_REC integer not null,\n"
                     "  HIST_KIND smallint not null,\n"
                     "  HIST_TIME timestamp not null,\n"
                     "  USR_ID integer,\n"
                     "  HIST_FIELD varchar(31) character set UTF8,\n"
                     "  HIST_OLD blob sub_type text character set UTF8,\n"
                     "  HIST_NEW blob sub_type text character set UTF8\n"
                     ")"),
      QStringLiteral("alter table HIST add constraint PK_HIST_ID primary key (HIST_ID)"),
      QStringLiteral("create sequence HIST_ID"),
      QStringLiteral("create index HIST_OBJ_REC on HIST (OBJ_ID, HIST_REC)"),
      QStringLiteral("alter table OBJ add OBJ_HIST BOOL default 0 not null"),
      // The catalogue's row of the new column, as a new database gets it from the column.
      QStringLiteral(
          "insert into FLD (FLD_ID, OBJ_ID, FLD_FIELD, FLDTYPE_ID, FLD_SIZE, FLD_NOTNULL, "
          "FLD_DEF0, FLD_SYS, FLD_META, FLD_ROADDACC, FLD_ROEDTACC, FLD_CAPT) "
          "select next value for FLD_ID, O.OBJ_ID, 'OBJ_HIST', T.FLDTYPE_ID, 0, 1, 1, O.OBJ_SYS, "
          "O.OBJ_META, 0, 0, %1 from OBJ O, FLDTYPE T where O.OBJ_TABLE = 'OBJ' and "
          "T.FLDTYPE_SID = 'Boolean'")
          .arg(Quoted(QStringLiteral("Вести историю изменений"))),
  };
}

QString DemoHistFlagStatement() {
  // Flags only the non-meta objects of these three tables; the flag alone creates no trigger.
  return QStringLiteral(
      "update OBJ set OBJ_HIST = 1 where OBJ_META = 0 and OBJ_TABLE in "
      "('DEAL', 'DEALPROD', 'DEALPAYM')");
}
