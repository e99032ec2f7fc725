/*
 * These functions build the DDL texts that TDB executes: table and sequence creation and removal,
 * a column per field type, foreign keys, a cascading before-delete trigger and the three aggregate
 * triggers. Every text goes through Format with positional "%s" or indexed "%n:s" placeholders, so
 * table and column names are pasted in unquoted. No function touches the database. Each returns
 * plain strings, one per statement, in the order they must run.
 */
#include "db/ddltext.h"

#include "db/format.h"

QStringList AgrTriggerTexts(const QString& ATable, const QString& AField, const QString& AAgrTable,
                            const QString& AAgrField, const QString& APKField,
                            const QString& AAgrChildField, bool AOrAlter) {
  const QString create = AOrAlter ? QStringLiteral("CREATE OR ALTER") : QStringLiteral("CREATE");
  // The lines are joined with LF, so each trigger comes out as one statement text that ExecDDL can
  // run whole.
  auto text = [](std::initializer_list<QString> ALines) {
    return QStringList(ALines).join(QLatin1Char('\n'));
  };
  auto f = [](const char* AFormat, std::initializer_list<Variant> AArgs) {
    return Format(QString::fromUtf8(AFormat), AArgs);
  };
  // Insert adds the new row's amount to the parent row named by its child field; a null or zero
  // amount skips the update. Example: a parent total of 100 and a child inserted with 25 gives
  // 125.
  const QString afterInsert = text({
      f("%s trigger %s_AI for %s", {create, AField, AAgrTable}),
      QStringLiteral("active after insert position 0"),
      QStringLiteral("AS"),
      QStringLiteral("begin"),
      f("  if (coalesce(NEW.%s, 0) <> 0) then", {AAgrField}),
      f("    update %s T", {ATable}),
      f("    set T.%s = coalesce(T.%s, 0) + coalesce(NEW.%s, 0)", {AField, AField, AAgrField}),
      f("    where T.%s = NEW.%s;", {APKField, AAgrChildField}),
      QStringLiteral("end"),
  });
  // Delete takes the removed row's amount off the parent it pointed to. Example: a total of 125,
  // after deleting that 25, returns to 100.
  const QString afterDelete = text({
      f("%s trigger %s_AD for %s", {create, AField, AAgrTable}),
      QStringLiteral("active after delete position 0"),
      QStringLiteral("AS"),
      QStringLiteral("begin"),
      f("  if (coalesce(OLD.%s, 0) <> 0) then", {AAgrField}),
      f("    update %s T", {ATable}),
      f("    set T.%s = coalesce(T.%s, 0) - coalesce(OLD.%s, 0)", {AField, AField, AAgrField}),
      f("    where T.%s = OLD.%s;", {APKField, AAgrChildField}),
      QStringLiteral("end"),
  });
  // If the child keeps its parent, only a changed amount matters: the total gains NEW minus OLD,
  // so 125 with the amount changed from 25 to 40 gives 140. An unchanged amount runs the empty
  // block. If the child moves to another parent, OLD's amount leaves the old parent and NEW's
  // amount joins the new one, and either step is skipped when its amount is zero.
  const QString afterUpdate = text({
      f("%s trigger %s_AU for %s", {create, AField, AAgrTable}),
      QStringLiteral("active after update position 0"),
      QStringLiteral("AS"),
      QStringLiteral("begin"),
      f("  if (NEW.%s is not distinct from OLD.%s) then", {AAgrChildField, AAgrChildField}),
      f("    if (NEW.%s is distinct from OLD.%s) then", {AAgrField, AAgrField}),
      f("      update %s T", {ATable}),
      f("      set T.%s = coalesce(T.%s, 0) + coalesce(NEW.%s, 0) - coalesce(OLD.%s, 0)",
        {AField, AField, AAgrField, AAgrField}),
      f("      where T.%s = NEW.%s;", {APKField, AAgrChildField}),
      QStringLiteral("    else"),
      QStringLiteral("    begin"),
      QStringLiteral("    end"),
      QStringLiteral("  else"),
      QStringLiteral("    begin"),
      f("      if (coalesce(OLD.%s, 0) <> 0) then", {AAgrField}),
      f("        update %s T", {ATable}),
      f("        set T.%s = coalesce(T.%s, 0) - coalesce(OLD.%s, 0)", {AField, AField, AAgrField}),
      f("        where T.%s = OLD.%s;", {APKField, AAgrChildField}),
      f("      if (coalesce(NEW.%s, 0) <> 0) then", {AAgrField}),
      f("        update %s T", {ATable}),
      f("        set T.%s = coalesce(T.%s, 0) + coalesce(NEW.%s, 0)", {AField, AField, AAgrField}),
      f("        where T.%s = NEW.%s;", {APKField, AAgrChildField}),
      QStringLiteral("    end"),
      QStringLiteral("end"),
  });
  // The texts come in insert, delete, update order. The triggers are named from AField with the
  // suffixes _AI, _AD and _AU.
  return {afterInsert, afterDelete, afterUpdate};
}

namespace {

// This is the shared formatter for the single-statement builders below: the UTF-8 pattern plus
// Variant arguments, as in AgrTriggerTexts.
QString fmt(const char* AFormat, std::initializer_list<Variant> AArgs) {
  return Format(QString::fromUtf8(AFormat), AArgs);
}

}  // namespace

QStringList CreateTableTexts(const QString& ATable, const QString& APKField) {
  // The second text reuses argument 1, the key field, through "%1:s". Example: DEAL with key
  // DEAL_ID gives "create table DEAL (DEAL_ID PK NOT NULL)", then constraint PK_DEAL on DEAL_ID,
  // then a sequence named DEAL_ID.
  return {fmt("create table %s (%s PK NOT NULL)", {ATable, APKField}),
          fmt("alter table %s add constraint PK_%s primary key (%1:s)", {ATable, APKField}),
          fmt("create sequence %s", {APKField})};
}

QStringList DropTableTexts(const QString& ATable, const QString& APKField) {
  // The table is dropped before its sequence, the reverse of creation order.
  return {fmt("drop table %s", {ATable}), fmt("drop sequence %s", {APKField})};
}

// ftPK counts as known although CreateFieldText makes no column for it; ftNone and ftFormula are
// refused.
bool CreateFieldKnows(TFldType AFldType) {
  switch (AFldType) {
    case ftPK:
    case ftString:
    case ftObjTempl:
    case ftFK:
    case ftInt:
    case ftBoolean:
    case ftNum182:
    case ftNum183:
    case ftNum184:
    case ftDate:
      return true;
    default:
      return false;
  }
}

QString CreateFieldText(const QString& ATable, const QString& AField, bool ANotNull, bool ADef0,
                        TFldType AFldType, int ASize) {
  // An unset option becomes an empty string, leaving an extra blank inside the statement, which
  // the SQL parser ignores.
  const QString nn = ANotNull ? QStringLiteral("not null") : QString();
  const QString d0 = ADef0 ? QStringLiteral("default 0") : QString();
  switch (AFldType) {
    case ftString:
    case ftObjTempl:
      // Strings and object templates share a varchar of ASize characters in UTF8 with a
      // case-insensitive collation; ADef0 is not used, so such a column gets no default. Example:
      // ASize 50 gives varchar(50).
      return fmt("alter table %s add %s varchar(%d) character set UTF8 %s collate UNICODE_CI",
                 {ATable, AField, ASize, nn});
    case ftFK:
      // Foreign-key columns, like dates, take only the null rule and never a default.
      return fmt("alter table %s add %s FK %s", {ATable, AField, nn});
    case ftInt:
      // Numeric and boolean columns put the default before the null rule. Example: "alter table T
      // add F INTEG default 0 not null".
      return fmt("alter table %s add %s INTEG %s %s", {ATable, AField, d0, nn});
    case ftBoolean:
      return fmt("alter table %s add %s BOOL %s %s", {ATable, AField, d0, nn});
    case ftNum182:
      return fmt("alter table %s add %s NUM182 %s %s", {ATable, AField, d0, nn});
    case ftNum183:
      return fmt("alter table %s add %s NUM183 %s %s", {ATable, AField, d0, nn});
    case ftNum184:
      return fmt("alter table %s add %s NUM184 %s %s", {ATable, AField, d0, nn});
    case ftDate:
      return fmt("alter table %s add %s DATEONLY %s", {ATable, AField, nn});
    default:
      // ftPK and every type not listed return empty text, which TDB::CreateField skips.
      return QString();
  }
}

QString DropFieldText(const QString& ATable, const QString& AField) {
  return fmt("alter table %s drop %s", {ATable, AField});
}

QString CreateFKText(const QString& AChildObjTable, const QString& AParentObjTable,
                     const QString& AChildField, const QString& AParentObjPKField,
                     const QString& ARuleSql) {
  // The indexed placeholders repeat the child table and column. Example: child DEALPROD, parent
  // DEAL, column DEAL_ID, rule CASCADE gives constraint FK_DEALPROD_DEAL_ID referencing
  // DEAL(DEAL_ID) on delete CASCADE. An update of the parent key always cascades; only the delete
  // rule varies.
  return fmt(
      "alter table %0:s add constraint FK_%0:s_%2:s\nforeign key (%2:s) references "
      "%1:s(%3:s)\non delete %4:s on update CASCADE",
      {AChildObjTable, AParentObjTable, AChildField, AParentObjPKField, ARuleSql});
}

QString CreateFKTriggerText(const QString& AParentTable, const QString& AChildTable,
                            const QString& APKField, const QString& AFKField) {
  // The trigger is named FK_<parent>_<child>_BD0, and DropFKTriggerText rebuilds that name from
  // the same two tables. It fires before delete, so the child rows go before the parent row they
  // reference.
  return QStringList({
                         fmt("create trigger FK_%s_%s_BD0 for %s",
                             {AParentTable, AChildTable, AParentTable}),
                         QStringLiteral("active before delete position 0"),
                         QStringLiteral("as"),
                         QStringLiteral("begin"),
                         QStringLiteral("  delete"),
                         fmt("  from %s", {AChildTable}),
                         fmt("  where %s = OLD.%s;", {AFKField, APKField}),
                         QStringLiteral("end"),
                     })
      .join(QLatin1Char('\n'));
}

QString DropFKTriggerText(const QString& AParentTable, const QString& AChildTable) {
  return fmt("drop trigger FK_%s_%s_BD0", {AParentTable, AChildTable});
}
