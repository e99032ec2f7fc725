// The catalogue of a fresh database agrees with the engine's own description of its tables,
// its code tables match the program's registrations, its stored trees are well formed and it
// holds every row the program looks up by name. The checks run over the system tables, so
// tables added to the definition later are checked the same way.
#include <gtest/gtest.h>

#include <QMap>
#include <QSet>
#include <algorithm>
#include <functional>
#include <vector>

#include "db/tdb.h"
#include "db/utils.h"
#include "support/testdb.h"

namespace {

using Row = QList<Variant>;

std::string str(const QString& AText) {
  return AText.toStdString();
}

class Catalogue : public DbTest {
 protected:
  // All rows of a select; parameters are bound by name.
  QList<Row> Rows(const QString& ASql, const QList<std::pair<QString, Variant>>& AParams = {}) {
    auto s = DB->CreateIBSQLS();
    s->SetSql(ASql);
    for (const auto& [name, value] : AParams) s->SetParam(name, value);
    QList<Row> result;
    for (s->ExecQuery(); !s->Eof(); s->Next()) result << s->Row();
    s->Close();
    return result;
  }
  Variant Scalar(const QString& ASql, const QList<std::pair<QString, Variant>>& AParams = {}) {
    const QList<Row> r = Rows(ASql, AParams);
    return r.isEmpty() ? Variant::Null() : r.first().first();
  }
  // The first column of the first row as an integer (a count, a key).
  int Int(const QString& ASql, const QList<std::pair<QString, Variant>>& AParams = {}) {
    return VarAsInt(Scalar(ASql, AParams));
  }

  // The user tables of the database (views excluded), but the history, which nobody edits
  // and so is deliberately no object.
  QStringList Tables() {
    QStringList result;
    for (const Row& r : Rows("select trim(RDB$RELATION_NAME) from RDB$RELATIONS "
                             "where RDB$SYSTEM_FLAG = 0 and RDB$VIEW_BLR is null "
                             "and RDB$RELATION_NAME <> 'HIST' order by RDB$RELATION_NAME"))
      result << r[0].toString();
    return result;
  }
  int ObjId(const QString& ATable) {
    return Int("select OBJ_ID from OBJ where OBJ_TABLE = :T", {{"T", ATable}});
  }
  int FldId(const QString& ATable, const QString& AField) {
    return Int(
        "select F.FLD_ID from FLD F join OBJ O on O.OBJ_ID = F.OBJ_ID "
        "where O.OBJ_TABLE = :T and F.FLD_FIELD = :F",
        {{"T", ATable}, {"F", AField}});
  }
  // The DEP row of a reference column.
  int DepId(const QString& ATable, const QString& AField) {
    return Int("select DEP_ID from DEP where FLD_ID = :F", {{"F", FldId(ATable, AField)}});
  }
};

struct EngineColumn {
  QString Domain;
  int FieldType = 0;
  int CharLength = 0;
  bool NotNull = false;
  bool HasDefault = false;
};

struct EngineForeignKey {
  QString Constraint;
  QString Parent;
  QString DeleteRule;
  QString UpdateRule;
};

// What the engine says about every column, key and foreign key of the user tables.
struct EngineSchema {
  QMap<QString, QMap<QString, EngineColumn>> Columns;           // table -> column -> description
  QMap<QString, QString> Keys;                                  // table -> key column
  QMap<QString, QString> KeyConstraints;                        // table -> primary-key constraint
  QMap<QPair<QString, QString>, EngineForeignKey> ForeignKeys;  // (table, column)
};

TEST_F(Catalogue, EveryTableIsOneObject) {
  const QStringList tables = Tables();
  ASSERT_FALSE(tables.isEmpty());
  for (const QString& t : tables)
    EXPECT_EQ(Int("select count(*) from OBJ where OBJ_TABLE = :T", {{"T", t}}), 1) << str(t);
  for (const Row& r : Rows("select OBJ_TABLE from OBJ"))
    EXPECT_TRUE(tables.contains(r[0].toString())) << "no table " << str(r[0].toString());
}

class CatalogueSchema : public Catalogue {
 protected:
  void SetUp() override {
    Catalogue::SetUp();
    for (const Row& r :
         Rows("select trim(RF.RDB$RELATION_NAME), trim(RF.RDB$FIELD_NAME), "
              "trim(RF.RDB$FIELD_SOURCE), F.RDB$FIELD_TYPE, coalesce(F.RDB$CHARACTER_LENGTH, 0), "
              "coalesce(RF.RDB$NULL_FLAG, F.RDB$NULL_FLAG, 0), "
              "iif(RF.RDB$DEFAULT_SOURCE is null and F.RDB$DEFAULT_SOURCE is null, 0, 1) "
              "from RDB$RELATION_FIELDS RF "
              "join RDB$FIELDS F on F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
              "join RDB$RELATIONS R on R.RDB$RELATION_NAME = RF.RDB$RELATION_NAME "
              "where R.RDB$SYSTEM_FLAG = 0 and R.RDB$VIEW_BLR is null "
              "and R.RDB$RELATION_NAME <> 'HIST'"))
      Schema.Columns[r[0].toString()][r[1].toString()] = {r[2].toString(), VarAsInt(r[3]),
                                                          VarAsInt(r[4]), VarAsInt(r[5]) == 1,
                                                          VarAsInt(r[6]) == 1};
    for (const Row& r :
         Rows("select trim(C.RDB$RELATION_NAME), trim(S.RDB$FIELD_NAME), "
              "trim(C.RDB$CONSTRAINT_NAME), "
              "(select count(*) from RDB$INDEX_SEGMENTS X where X.RDB$INDEX_NAME = "
              "C.RDB$INDEX_NAME) "
              "from RDB$RELATION_CONSTRAINTS C "
              "join RDB$INDEX_SEGMENTS S on S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
              "join RDB$RELATIONS R on R.RDB$RELATION_NAME = C.RDB$RELATION_NAME "
              "where R.RDB$SYSTEM_FLAG = 0 and C.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' "
              "and R.RDB$RELATION_NAME <> 'HIST'")) {
      EXPECT_EQ(VarAsInt(r[3]), 1) << "composite key of " << str(r[0].toString());
      Schema.Keys[r[0].toString()] = r[1].toString();
      Schema.KeyConstraints[r[0].toString()] = r[2].toString();
    }
    for (const Row& r :
         Rows("select trim(C.RDB$RELATION_NAME), trim(S.RDB$FIELD_NAME), "
              "trim(C.RDB$CONSTRAINT_NAME), "
              "trim(P.RDB$RELATION_NAME), trim(F.RDB$DELETE_RULE), trim(F.RDB$UPDATE_RULE), "
              "(select count(*) from RDB$INDEX_SEGMENTS X where X.RDB$INDEX_NAME = "
              "C.RDB$INDEX_NAME) "
              "from RDB$RELATION_CONSTRAINTS C "
              "join RDB$INDEX_SEGMENTS S on S.RDB$INDEX_NAME = C.RDB$INDEX_NAME "
              "join RDB$REF_CONSTRAINTS F on F.RDB$CONSTRAINT_NAME = C.RDB$CONSTRAINT_NAME "
              "join RDB$RELATION_CONSTRAINTS P on P.RDB$CONSTRAINT_NAME = F.RDB$CONST_NAME_UQ "
              "where C.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY'")) {
      EXPECT_EQ(VarAsInt(r[6]), 1) << "composite foreign key " << str(r[2].toString());
      Schema.ForeignKeys[{r[0].toString(), r[1].toString()}] = {r[2].toString(), r[3].toString(),
                                                                r[4].toString(), r[5].toString()};
    }
  }

  // The field type a column must be described with; a string column may also hold a template.
  QList<TFldType> ExpectedTypes(const QString& ATable, const QString& AField,
                                const EngineColumn& AColumn) {
    if (Schema.Keys.value(ATable) == AField) return {ftPK};
    if (Schema.ForeignKeys.contains({ATable, AField})) return {ftFK};
    static const QMap<QString, TFldType> byDomain = {{"INTEG", ftInt},     {"BOOL", ftBoolean},
                                                     {"NUM182", ftNum182}, {"NUM183", ftNum183},
                                                     {"NUM184", ftNum184}, {"DATEONLY", ftDate}};
    if (byDomain.contains(AColumn.Domain)) return {byDomain.value(AColumn.Domain)};
    constexpr int kVarchar = 37;
    if (AColumn.FieldType == kVarchar) return {ftString, ftObjTempl};
    return {};  // a column the system cannot handle (or a key domain without its constraint)
  }

  EngineSchema Schema;
};

TEST_F(CatalogueSchema, EveryColumnIsOneFieldOfItsType) {
  ASSERT_FALSE(Schema.Columns.isEmpty());
  const QList<Row> flds = Rows(
      "select O.OBJ_TABLE, F.FLD_FIELD, F.FLDTYPE_ID, F.FLD_SIZE, F.FLD_NOTNULL, F.FLD_DEF0, "
      "F.FLD_VIRT, F.FLD_CAPT from FLD F join OBJ O on O.OBJ_ID = F.OBJ_ID");
  QMap<QPair<QString, QString>, int> described;
  for (const Row& f : flds) {
    const QString table = f[0].toString(), field = f[1].toString();
    const std::string name = str(table + "." + field);
    EXPECT_FALSE(f[7].toString().trimmed().isEmpty()) << name << " has no caption";
    const TFldType type = DB->CodeToFldType(f[2]);
    const bool virt = VarAsBool(f[6]);
    const bool physical = Schema.Columns.value(table).contains(field);
    if (virt) {
      EXPECT_FALSE(physical) << name << " is a column but described as virtual";
      EXPECT_TRUE(type != ftNone && type != ftPK) << name;
      continue;
    }
    ASSERT_TRUE(physical) << name << " is described but not a column";
    ++described[{table, field}];
    const EngineColumn& col = Schema.Columns[table][field];
    EXPECT_TRUE(ExpectedTypes(table, field, col).contains(type))
        << name << " on " << str(col.Domain) << " described as " << str(DB->FldTypeToCapt(type));
    EXPECT_EQ(VarAsBool(f[4]), col.NotNull) << name << " FLD_NOTNULL";
    EXPECT_EQ(VarAsBool(f[5]), col.HasDefault) << name << " FLD_DEF0";
    if (type == ftString || type == ftObjTempl) {
      EXPECT_EQ(VarAsInt(f[3]), col.CharLength) << name << " FLD_SIZE";
    }
  }
  for (auto t = Schema.Columns.cbegin(); t != Schema.Columns.cend(); ++t)
    for (auto c = t.value().cbegin(); c != t.value().cend(); ++c) {
      EXPECT_EQ(described.value({t.key(), c.key()}), 1) << str(t.key() + "." + c.key());
      EXPECT_FALSE(ExpectedTypes(t.key(), c.key(), c.value()).isEmpty())
          << str(t.key() + "." + c.key()) << " on " << str(c.value().Domain);
    }
}

TEST_F(CatalogueSchema, EveryKeyHasItsConstraintAndSequence) {
  const QSet<QString> generators = [&] {
    QSet<QString> s;
    for (const Row& r : Rows("select trim(RDB$GENERATOR_NAME) from RDB$GENERATORS "
                             "where coalesce(RDB$SYSTEM_FLAG, 0) = 0"))
      s << r[0].toString();
    return s;
  }();
  for (const QString& table : Tables()) {
    const QString key = table + "_ID";
    ASSERT_EQ(str(Schema.Keys.value(table)), str(key)) << str(table);
    EXPECT_EQ(str(Schema.KeyConstraints.value(table)), str("PK_" + key));
    EXPECT_EQ(str(Schema.Columns[table][key].Domain), "PK") << str(key);
    ASSERT_TRUE(generators.contains(key)) << "no sequence " << str(key);
    // The next key drawn must be new.
    const qint64 last =
        Scalar(QStringLiteral("select gen_id(%1, 0) from RDB$DATABASE").arg(key)).toInt();
    const Variant max = Scalar(QStringLiteral("select max(%1) from %2").arg(key, table));
    if (!max.isNull()) {
      EXPECT_GE(last, max.toInt()) << str(key);
    }
  }
}

TEST_F(CatalogueSchema, EveryForeignKeyIsOneLinkWithTheEnginesRule) {
  const QStringList tables = Tables();
  for (auto fk = Schema.ForeignKeys.cbegin(); fk != Schema.ForeignKeys.cend(); ++fk) {
    const auto& [table, field] = fk.key();
    const std::string name = str(table + "." + field);
    EXPECT_EQ(str(fk.value().Constraint), str("FK_" + table + "_" + field));
    EXPECT_EQ(str(fk.value().UpdateRule), "CASCADE") << name;
    EXPECT_EQ(str(Schema.Columns[table][field].Domain), "FK") << name;
    const QList<Row> deps = Rows("select D.OBJ_ID, D.FKRULE_ID from DEP D where D.FLD_ID = :F",
                                 {{"F", FldId(table, field)}});
    ASSERT_EQ(deps.size(), 1) << name;
    EXPECT_EQ(VarAsInt(deps[0][0]), ObjId(fk.value().Parent)) << name;
    EXPECT_EQ(str(DB->FKRuleToSQL(DB->CodeToFKRule(deps[0][1]))), str(fk.value().DeleteRule))
        << name;
  }
  for (const Row& r : Rows("select O.OBJ_TABLE, F.FLD_FIELD, F.FLD_VIRT from DEP D "
                           "join FLD F on F.FLD_ID = D.FLD_ID join OBJ O on O.OBJ_ID = F.OBJ_ID")) {
    EXPECT_FALSE(VarAsBool(r[2])) << "link of a virtual field " << str(r[1].toString());
    EXPECT_TRUE(Schema.ForeignKeys.contains({r[0].toString(), r[1].toString()}))
        << "link without foreign key " << str(r[0].toString() + "." + r[1].toString());
  }
}

class CodeTables : public Catalogue {
 protected:
  // Every registered SId has exactly one row, and every value converts to a code and back.
  template <class Rec, class E>
  void Check(const std::vector<Rec>& ARecords, E Rec::*AValue, const QString& ATable,
             const std::function<Variant(E)>& AToCode,
             const std::function<E(const Variant&)>& AFromCode,
             const std::function<QString(E)>& AText) {
    QMap<QString, int> rows;
    for (const Row& r : Rows(QStringLiteral("select %1_SID from %1").arg(ATable)))
      ++rows[r[0].toString()];
    EXPECT_EQ(rows.size(), static_cast<int>(ARecords.size())) << str(ATable) << " has extra rows";
    for (const Rec& rec : ARecords) {
      const std::string name = str(ATable + " " + rec.SId);
      EXPECT_EQ(rows.value(rec.SId), 1) << name;
      const E value = rec.*AValue;
      const Variant code = AToCode(value);
      ASSERT_TRUE(code.isAssigned()) << name;
      EXPECT_NE(code.toInt(), 0) << name;
      EXPECT_EQ(AFromCode(code), value) << name;
      if (AText) {
        EXPECT_FALSE(AText(value).isEmpty()) << name;
      }
    }
  }
};

TEST_F(CodeTables, EveryRegisteredSIdHasOneRowAndConvertsBothWays) {
  TDB& db = *DB;
  Check<TFldTypeRec, TFldType>(
      db.FldTypeTable, &TFldTypeRec::FldType, "FLDTYPE",
      [&](TFldType v) { return db.FldTypeToCode(v); },
      [&](const Variant& c) { return db.CodeToFldType(c); },
      [&](TFldType v) { return db.FldTypeToCapt(v); });
  Check<TFKRuleRec, TFKRule>(
      db.FKRuleTable, &TFKRuleRec::FKRule, "FKRULE", [&](TFKRule v) { return db.FKRuleToCode(v); },
      [&](const Variant& c) { return db.CodeToFKRule(c); },
      [&](TFKRule v) { return db.FKRuleToSQL(v); });
  Check<TFormulaFuncRec, TFormulaFunc>(
      db.FormulaFuncTable, &TFormulaFuncRec::FormulaFunc, "FRMLFUNC",
      [&](TFormulaFunc v) { return db.FormulaFuncToCode(v); },
      [&](const Variant& c) { return db.CodeToFormulaFunc(c); },
      [&](TFormulaFunc v) { return db.FormulaFuncToCapt(v); });
  Check<TFilterTreeTypeRec, TFilterTreeType>(
      db.FilterTreeTypeTable, &TFilterTreeTypeRec::FilterTreeType, "FLTRTRTP",
      [&](TFilterTreeType v) { return db.FilterTreeTypeToCode(v); },
      [&](const Variant& c) { return db.CodeToFilterTreeType(c); }, {});
  Check<TCtrlTypeRec, TCtrlType>(
      db.CtrlTypeTable, &TCtrlTypeRec::CtrlType, "CTRLTRTP",
      [&](TCtrlType v) { return db.CtrlTreeTypeToCode(v); },
      [&](const Variant& c) { return db.CodeToCtrlTreeType(c); },
      [&](TCtrlType v) { return db.CtrlTreeTypeToCapt(v); });
  Check<TAccRec, TAcc>(
      db.AccTable, &TAccRec::Acc, "ACC", [&](TAcc v) { return db.AccToCode(v); },
      [&](const Variant& c) { return db.CodeToAcc(c); }, [&](TAcc v) { return db.AccToName(v); });
  Check<TDateGrpRec, TDateGrp>(
      db.DateGrpTable, &TDateGrpRec::DateGrp, "DATEGRP",
      [&](TDateGrp v) { return db.DateGrpToCode(v); },
      [&](const Variant& c) { return db.CodeToDateGrp(c); },
      [&](TDateGrp v) { return db.DateGrpToName(v) + db.DateGrpToShort(v); });
}

TEST_F(CodeTables, DeleteRulesAreTheWordsAfterOnDelete) {
  EXPECT_EQ(str(DB->FKRuleToSQL(fkNoAction)), "NO ACTION");
  EXPECT_EQ(str(DB->FKRuleToSQL(fkCascade)), "CASCADE");
  EXPECT_EQ(str(DB->FKRuleToSQL(fkSetNull)), "SET NULL");
}

// Checks the nested-set bounds of one tree: they are 1..2n, each node's left bound is below
// its right one, and nodes nest (a node that starts inside another ends inside it).
QString TreeFault(QList<std::pair<int, int>> ABounds) {
  if (ABounds.isEmpty()) return {};
  std::sort(ABounds.begin(), ABounds.end());
  QList<int> all;
  for (const auto& [l, r] : ABounds) {
    if (l >= r) return QStringLiteral("node %1-%2 is empty").arg(l).arg(r);
    all << l << r;
  }
  std::sort(all.begin(), all.end());
  for (int i = 0; i < all.size(); ++i)
    if (all[i] != i + 1) return QStringLiteral("bounds are not 1..%1").arg(all.size());
  if (ABounds.first() != std::pair(1, static_cast<int>(all.size())))
    return QStringLiteral("the root does not span the tree");
  QList<int> open;  // right bounds of the nodes entered and not yet left
  for (const auto& [l, r] : ABounds) {
    while (!open.isEmpty() && open.last() < l) open.removeLast();
    if (!open.isEmpty() && r > open.last())
      return QStringLiteral("node %1-%2 crosses its parent").arg(l).arg(r);
    open << r;
  }
  return {};
}

TEST(NestedSetCheck, AcceptsTreesAndRejectsBrokenBounds) {
  struct Case {
    QList<std::pair<int, int>> bounds;
    bool ok;
  };
  const Case cases[] = {
      {{{1, 2}}, true},
      {{{1, 6}, {2, 3}, {4, 5}}, true},
      {{{1, 6}, {2, 5}, {3, 4}}, true},
      {{{1, 8}, {2, 5}, {3, 4}, {6, 7}}, true},
      {{{1, 6}, {2, 4}, {3, 5}}, false},  // crossing nodes
      {{{1, 6}, {2, 3}, {7, 8}}, false},  // a node outside the root
      {{{1, 8}, {2, 3}, {6, 7}}, false},  // a gap left by a removed node
      {{{2, 5}, {3, 4}}, false},          // no root at 1
      {{{1, 4}, {2, 2}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(TreeFault(c.bounds).isEmpty(), c.ok);
}

// Every stored tree: the catalogue's trees per owner and each hierarchy table as a whole.
struct StoredTree {
  QString Table, Lft, Rgt, Owner;  // Owner empty: the whole table is one tree
};

class Trees : public Catalogue {
 protected:
  QList<StoredTree> All() {
    QList<StoredTree> trees = {{"CTRLTREE", "CTRLTREE_LFT", "CTRLTREE_RGT", "CARD_ID"},
                               {"TBLTREE", "TBLTREE_LFT", "TBLTREE_RGT", "TBL_ID"},
                               {"FLTRTREE", "FLTRTREE_LFT", "FLTRTREE_RGT", "FLTR_ID"},
                               {"FRMLTREE", "FRMLTREE_LFT", "FRMLTREE_RGT", "FLD_ID"}};
    for (const Row& r :
         Rows("select O.OBJ_TABLE, L.FLD_FIELD, R.FLD_FIELD from OBJ O "
              "join FLD L on L.OBJ_ID = O.OBJ_ID and L.FLD_SID = 'Lft' "
              "join FLD R on R.OBJ_ID = O.OBJ_ID and R.FLD_SID = 'Rgt' where O.OBJ_TREE = 1"))
      trees.append({r[0].toString(), r[1].toString(), r[2].toString(), QString()});
    return trees;
  }
  // The bounds of every tree, by table and owner.
  QMap<QString, QMap<int, QList<std::pair<int, int>>>> Bounds() {
    QMap<QString, QMap<int, QList<std::pair<int, int>>>> result;
    for (const StoredTree& t : All()) {
      const QString owner = t.Owner.isEmpty() ? QStringLiteral("0") : t.Owner;
      for (const Row& r :
           Rows(QStringLiteral("select %1, %2, %3 from %4").arg(owner, t.Lft, t.Rgt, t.Table)))
        result[t.Table][VarAsInt(r[0])].append({VarAsInt(r[1]), VarAsInt(r[2])});
    }
    return result;
  }
  void ExpectWellFormed() {
    const auto bounds = Bounds();
    for (auto t = bounds.cbegin(); t != bounds.cend(); ++t)
      for (auto o = t.value().cbegin(); o != t.value().cend(); ++o)
        EXPECT_EQ(str(TreeFault(o.value())), "") << str(t.key()) << " of " << o.key();
  }
};

TEST_F(Trees, EveryStoredTreeIsWellFormed) {
  const QList<StoredTree> trees = All();
  ASSERT_GT(trees.size(), 4) << "no hierarchy object";
  // A table with bounds that none of these covers would go unchecked.
  for (const Row& r : Rows("select trim(RDB$RELATION_NAME), trim(RDB$FIELD_NAME) "
                           "from RDB$RELATION_FIELDS where RDB$SYSTEM_FLAG = 0 "
                           "and RDB$FIELD_NAME like '%\\_LFT' escape '\\'"))
    EXPECT_TRUE(std::any_of(trees.begin(), trees.end(),
                            [&](const StoredTree& t) {
                              return t.Table == r[0].toString() && t.Lft == r[1].toString();
                            }))
        << "unchecked tree " << str(r[0].toString());
  ExpectWellFormed();

  // Every card and layout has its tree, rooted as the program creates it.
  EXPECT_EQ(Int("select count(*) from CARD C where not exists (select * from CTRLTREE T "
                "where T.CARD_ID = C.CARD_ID and T.CTRLTREE_LFT = 1 and T.CTRLTRTP_ID = :R)",
                {{"R", DB->CtrlTreeTypeToCode(ctRoot)}}),
            0);
  // A layout's root is the key of the object it lists (for a link layout: the child object).
  EXPECT_EQ(Int("select count(*) from TBL T "
                "left join DEP D on D.DEP_ID = T.DEP_ID left join FLD C on C.FLD_ID = D.FLD_ID "
                "where not exists (select * from TBLTREE N join FLD K on K.FLD_ID = N.FLD_ID "
                "where N.TBL_ID = T.TBL_ID and N.TBLTREE_LFT = 1 "
                "and K.OBJ_ID = coalesce(T.OBJ_ID, C.OBJ_ID) and K.FLDTYPE_ID = :PK)",
                {{"PK", DB->FldTypeToCode(ftPK)}}),
            0);
  // Controls only show fields of their card's object.
  EXPECT_EQ(Int("select count(*) from CTRLTREE T join CARD C on C.CARD_ID = T.CARD_ID "
                "join FLD F on F.FLD_ID = T.FLD_ID where F.OBJ_ID is distinct from C.OBJ_ID"),
            0);
}

// The configurator deletes a field's FLD row only: its nodes leave the cards, layouts, filters
// and formulas that showed it, and what is left of each tree must still load.
TEST_F(Trees, DeletingFieldsLeavesEveryTreeWellFormed) {
  // A formula Add(CURRATE_DATE, CURR_ID, 1) whose first operand goes.
  const int owner = FldId("CURRATE", "CURRATE_VALUE");
  const QString node = QStringLiteral(
      "insert into FRMLTREE (FRMLTREE_ID, FLD_ID, FRMLTREE_LFT, FRMLTREE_RGT, FRMLFUNC_ID, "
      "FLD_ID_VALUE, FRMLTREE_VALUE) values (next value for FRMLTREE_ID, %1, %2, %3, %4, %5, %6)");
  ExecWrite(
      node.arg(owner).arg(1).arg(8).arg(DB->FormulaFuncToCode(ffAdd).toInt()).arg("null", "null"));
  ExecWrite(
      node.arg(owner).arg(2).arg(3).arg("null").arg(FldId("CURRATE", "CURRATE_DATE")).arg("null"));
  ExecWrite(node.arg(owner).arg(4).arg(5).arg("null").arg(FldId("CURRATE", "CURR_ID")).arg("null"));
  ExecWrite(node.arg(owner).arg(6).arg(7).arg("null", "null", "'1'"));
  const int childLink = Int("select TBL_ID from TBL where TBL_SID = 'ChildLink'");
  const int childLinkNodes =
      Int("select count(*) from TBLTREE where TBL_ID = :T", {{"T", childLink}});

  // A join node with columns under it, fields shown in many layouts and cards, a filter
  // condition, a formula operand.
  for (const auto& [table, field] :
       {std::pair("DEP", "FLD_ID"), std::pair("FLD", "FLD_CAPT"), std::pair("FLD", "FLD_VIRT"),
        std::pair("CURRATE", "CURRATE_DATE")})
    ExecWrite(QStringLiteral("delete from FLD where FLD_ID = %1").arg(FldId(table, field)));

  ExpectWellFormed();
  const auto bounds = Bounds();
  EXPECT_EQ(bounds["FRMLTREE"][owner], (QList<std::pair<int, int>>{{1, 6}, {2, 3}, {4, 5}}));
  // The reference field's join node went with the three columns read through it.
  EXPECT_EQ(Int("select count(*) from TBLTREE where TBL_ID = :T", {{"T", childLink}}),
            childLinkNodes - 5);
  // The nodes the field card fills are still there.
  EXPECT_EQ(Int("select count(*) from FLTRTREE N join FLTR F on F.FLTR_ID = N.FLTR_ID "
                "where F.FLTR_SID = 'AgrFld' and N.FLTRTREE_SID in ('Obj', 'Type')"),
            2);

  // Rewriting a tree removes all its rows and nothing else.
  const int others = Int("select count(*) from TBLTREE where TBL_ID <> :T", {{"T", childLink}});
  ExecWrite(QStringLiteral("delete from TBLTREE where TBL_ID = %1").arg(childLink));
  EXPECT_EQ(Int("select count(*) from TBLTREE"), others);
  ExpectWellFormed();
}

TEST_F(Catalogue, EveryObjectHasADefaultCardLayoutAndTemplate) {
  for (const Row& r : Rows("select OBJ_ID, OBJ_TABLE, OBJ_TEMPL from OBJ")) {
    const std::string name = str(r[1].toString());
    const QList<std::pair<QString, Variant>> id = {{"O", r[0]}};
    EXPECT_EQ(
        Int("select count(*) from CARD where OBJ_ID = :O and CARD_DEFAULT = 1 and CARD_DEV = 0",
            id),
        1)
        << name;
    EXPECT_EQ(
        Int("select count(*) from TBL where OBJ_ID = :O and TBL_DEFAULT = 1 and TBL_DEV = 0", id),
        1)
        << name;
    // A reference control shows a record by its object's template: one field per place.
    EXPECT_EQ(CountSubStr("%s", r[2].toString()),
              Int("select count(*) from OBJVALUE where OBJ_ID = :O", id))
        << name;
    EXPECT_GT(Int("select count(*) from OBJVALUE where OBJ_ID = :O", id), 0) << name;
  }
}

TEST_F(Catalogue, ContentLookedUpByNameExists) {
  // Objects found by their table.
  for (const char* t : {"OBJ",     "FLD",      "DEP",      "CARD",     "CTRLTREE", "TBL",
                        "TBLTREE", "FLTR",     "FLTRTREE", "FRMLTREE", "FRMLTRPT", "FRMLFUNC",
                        "FKRULE",  "OBJVALUE", "OBJVALPT", "DETBOOK",  "DETDEP",   "UOA",
                        "UGA",     "UUA",      "USR",      "USRGRP",   "ST"})
    EXPECT_EQ(Int("select count(*) from OBJ where OBJ_TABLE = :T", {{"T", t}}), 1) << t;

  // Cards by SId, with the controls their users reach.
  const int usr = ObjId("USR");
  EXPECT_EQ(Int("select count(*) from CARD where CARD_SID = 'Auth' and OBJ_ID = :O", {{"O", usr}}),
            1);
  for (const char* f : {"USR_LOGIN", "USR_PAS"})
    EXPECT_EQ(Int("select count(*) from CTRLTREE T join CARD C on C.CARD_ID = T.CARD_ID "
                  "where C.CARD_SID = 'Auth' and T.FLD_ID = :F",
                  {{"F", FldId("USR", f)}}),
              1)
        << f;
  EXPECT_EQ(Int("select count(*) from CTRLTREE T join CARD C on C.CARD_ID = T.CARD_ID "
                "where C.CARD_SID = 'EditStr' and C.OBJ_ID is null and T.CTRLTREE_SID = 'Name' "
                "and T.CTRLTRTP_ID = :E",
                {{"E", DB->CtrlTreeTypeToCode(ctEditStr)}}),
            1);
  EXPECT_EQ(Int("select count(*) from CTRLTREE T join CARD C on C.CARD_ID = T.CARD_ID "
                "where C.CARD_SID = 'Value' and C.OBJ_ID = :O and T.FLD_ID = :F",
                {{"O", ObjId("FRMLTREE")}, {"F", FldId("FRMLTREE", "FRMLTREE_VALUE")}}),
            1);

  // Layouts by SId, each under the owner through which it is looked up: an object, or a link
  // given as (child table, reference column).
  struct Layout {
    const char* SId;
    const char* Table;
    const char* LinkField;
  };
  const Layout layouts[] = {
      {"Obj", "OBJ", nullptr},        {"Fld", "FLD", "OBJ_ID"},
      {"ChildLink", "DEP", "OBJ_ID"}, {"ParentLink", "DEP", "FLD_ID"},
      {"Tbl", "TBL", "OBJ_ID"},       {"Tbl", "TBL", "DEP_ID"},
      {"Card", "CARD", "OBJ_ID"},     {"DetBook", "DETBOOK", "OBJ_ID"},
      {"AgrLink", "DEP", nullptr},    {"AgrFld", "FLD", nullptr},
  };
  for (const Layout& l : layouts) {
    const int n = l.LinkField ? Int("select count(*) from TBL where TBL_SID = :S and DEP_ID = :D",
                                    {{"S", l.SId}, {"D", DepId(l.Table, l.LinkField)}})
                              : Int("select count(*) from TBL where TBL_SID = :S and OBJ_ID = :O",
                                    {{"S", l.SId}, {"O", ObjId(l.Table)}});
    EXPECT_EQ(n, 1) << l.SId << " of " << l.Table;
  }

  // Filters by SId: always applied by their layout, with the nodes the field card fills.
  struct Node {
    const char* Filter;
    const char* SId;  // nullptr: the root
    const char* Table;
    const char* Field;
  };
  const Node nodes[] = {{"AgrLink", nullptr, "DEP", "OBJ_ID"},
                        {"AgrFld", "Obj", "FLD", "OBJ_ID"},
                        {"AgrFld", "Type", "FLD", "FLDTYPE_ID"}};
  for (const Node& n : nodes) {
    const QList<Row> r = Rows(
        "select N.FLD_ID, N.FLTRTRTP_ID from FLTR F join TBL T on T.TBL_ID = F.TBL_ID "
        "join FLTRTREE N on N.FLTR_ID = F.FLTR_ID "
        "where F.FLTR_SID = :S and T.TBL_SID = :S and F.FLTR_ALWAYS = 1 and F.FLTR_DEV = 0 "
        "and (N.FLTRTREE_SID = :N or (cast(:N as varchar(50)) is null and N.FLTRTREE_LFT = 1))",
        {{"S", n.Filter}, {"N", n.SId ? Variant(n.SId) : Variant::Null()}});
    ASSERT_EQ(r.size(), 1) << n.Filter << " " << (n.SId ? n.SId : "root");
    EXPECT_EQ(VarAsInt(r[0][0]), FldId(n.Table, n.Field)) << n.Filter;
    EXPECT_EQ(DB->CodeToFilterTreeType(r[0][1]), fttEqual) << n.Filter;
  }

  // Hierarchies: the three fields by SId and the root group with key 1.
  const QList<Row> hierarchies = Rows(
      "select O.OBJ_ID, O.OBJ_TABLE, K.FLD_FIELD from OBJ O join FLD K on K.OBJ_ID = O.OBJ_ID "
      "where O.OBJ_TREE = 1 and K.FLDTYPE_ID = :PK",
      {{"PK", DB->FldTypeToCode(ftPK)}});
  EXPECT_FALSE(hierarchies.isEmpty());
  for (const Row& h : hierarchies) {
    const QString table = h[1].toString();
    for (const char* sid : {"Lft", "Rgt", "Name"})
      EXPECT_EQ(Int("select count(*) from FLD where OBJ_ID = :O and FLD_SID = :S",
                    {{"O", h[0]}, {"S", sid}}),
                1)
          << str(table) << " " << sid;
    EXPECT_EQ(
        Int(QStringLiteral("select count(*) from %1 where %2 = 1").arg(table, h[2].toString())), 1)
        << str(table);
  }
  EXPECT_EQ(
      Int("select count(*) from OBJ where OBJ_TABLE = 'USR' and OBJ_HASTREE = 1 and OBJ_REF = 1"),
      1);
  EXPECT_EQ(Int("select count(*) from CURR where CURR_BASE = 1"), 1);
  EXPECT_EQ(Int("select count(*) from USR where USR_ID = 1 and USR_LOGIN = 'zuvard'"), 1);
}

// The demo application's part of the names the program looks up; checked once it is part of
// the definition.
TEST_F(Catalogue, DemoContentLookedUpByNameExists) {
  if (Int("select count(*) from OBJ where OBJ_TABLE = 'DEALPROD'") == 0)
    GTEST_SKIP() << "the demo application is not part of the definition yet";
  for (const char* t : {"PRODPAYM", "PRODSHIP", "DEALPROD", "DEALPAYM"})
    EXPECT_EQ(Int("select count(*) from OBJ where OBJ_TABLE = :T", {{"T", t}}), 1) << t;
  for (const char* sid : {"DealProd", "DealPaym", "DealShip", "Paym-ProdPaym", "Ship-ProdShip"})
    EXPECT_EQ(Int("select count(*) from DEP where DEP_SID = :S", {{"S", sid}}), 1) << sid;
}

// The configurator deletes only OBJ, FLD and DEP rows; everything that belongs to them must go
// with them, not stay behind with an emptied reference.
TEST_F(Catalogue, DeletingAnObjectTakesItsDefinitionsAlong) {
  const int st = ObjId("ST");
  const QList<std::pair<QString, Variant>> id = {{"O", st}};
  const int cards = Int("select count(*) from CARD");
  const int ownCards = Int("select count(*) from CARD where OBJ_ID = :O", id);
  const int layouts = Int("select count(*) from TBL");
  // Its own layouts and those of the links it is the parent of (its path tables).
  const int ownLayouts =
      Int("select count(*) from TBL T left join DEP D on D.DEP_ID = T.DEP_ID "
          "where T.OBJ_ID = :O or D.OBJ_ID = :O",
          id);
  ASSERT_GT(ownCards, 0);
  ASSERT_GT(ownLayouts, 0);
  ExecWrite(QStringLiteral("delete from OBJ where OBJ_ID = %1").arg(st));
  EXPECT_EQ(Int("select count(*) from CARD"), cards - ownCards);
  EXPECT_EQ(Int("select count(*) from TBL"), layouts - ownLayouts);
  EXPECT_EQ(Int("select count(*) from FLD where OBJ_ID = :O", id), 0);
  EXPECT_EQ(Int("select count(*) from OBJVALUE where OBJ_ID = :O", id), 0);
  // The links in which it was the parent (ST_ID of the path tables) or the child.
  EXPECT_EQ(Int("select count(*) from DEP D join FLD F on F.FLD_ID = D.FLD_ID "
                "where F.OBJ_ID = :P",
                {{"P", ObjId("STROWPT")}}),
            1);  // only its FLD_ID link is left
  EXPECT_EQ(Int("select count(*) from DEP where OBJ_ID = :O", id), 0);
}

}  // namespace
