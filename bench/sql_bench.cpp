// Builds and renders the select of a table layout with 60 columns over 12 reference joins,
// with the four access joins and two filters, and prepares the same text in the engine; prints
// both times and their ratio (goal: building and rendering under 5% of the prepare).
#include <QCoreApplication>
#include <cstdio>
#include <functional>
#include <vector>

#include "benchutil.h"
#include "db/tdb.h"
#include "layouts/tbl.h"
#include "meta/obj.h"
#include "sql/filter.h"
#include "sql/sqlbuilder.h"

namespace {

// Ids start at kFirstId: objects at +1..+12, main fields at +100..+137 and reference fields at
// +1000 + 10r + f, so the three ranges never overlap (the last reference field is 201113).
constexpr int kRefs = 12;         // reference objects, one join each
constexpr int kRefColumns = 3;    // columns read through each reference
constexpr int kOwnColumns = 24;   // columns of the main object itself
constexpr int kFirstId = 200000;  // clear of the catalogue's own keys
// The main object and the layout share one id; they go into different tables, OBJ and TBL.
constexpr int kMainObj = kFirstId;
constexpr int kLayout = kFirstId;

int refObj(int r) {
  return kFirstId + 1 + r;
}
int mainFld(int f) {
  return kFirstId + 100 + f;
}  // 0 key, 1..24 own, 25..36 references, 37 owner
int refFld(int r, int f) {
  return kFirstId + 1000 + r * 10 + f;
}  // 0 key, 1..3 names

// Values bind to the positional parameters :0, :1, … in list order. No transaction is opened here,
// so callers wrap these calls in one.
void write(const QString& ASql, std::initializer_list<Variant> AValues = {}) {
  auto s = DB->CreateIBSQLC();
  s->SetSql(ASql);
  int i = 0;
  for (const Variant& v : AValues) s->SetParam(i++, v);
  s->ExecQuery();
}

// Each table is created and committed on its own, so BMAIN is created only after the twelve BREF
// tables its references name have been committed.
void ddl(const QString& ASql) {
  DB->StartTransaction();
  write(ASql);
  DB->CommitTransaction();
}

// Creates the physical tables first, then their catalogue rows (objects, fields, references), then
// the layout tree and the user's rights.
void generate() {
  for (int r = 0; r < kRefs; ++r) {
    QString cols = QStringLiteral("BREF%1_ID PK not null primary key").arg(r);
    for (int f = 1; f <= kRefColumns; ++f)
      cols += QStringLiteral(", BREF%1_N%2 varchar(40) character set UTF8").arg(r).arg(f);
    ddl(QStringLiteral("create table BREF%1 (%2)").arg(r).arg(cols));
  }
  QString cols = QStringLiteral("BMAIN_ID PK not null primary key");
  // Odd own columns are integers and even ones strings. The FLD rows below repeat this choice, and
  // the filters in main rely on it for F1 and F2.
  for (int f = 1; f <= kOwnColumns; ++f)
    cols += QStringLiteral(", BMAIN_F%1 %2").arg(f).arg(f % 2 ? "INTEG" : "varchar(40)");
  // References 0, 3, 6 and 9 are not null; FLD_NOTNULL below gets 1 for the same ones.
  for (int r = 0; r < kRefs; ++r)
    cols +=
        QStringLiteral(", BREF%1_ID FK%2 references BREF%1").arg(r).arg(r % 3 ? "" : " not null");
  cols += QStringLiteral(", USR_ID FK references USR");
  ddl(QStringLiteral("create table BMAIN (%1)").arg(cols));

  const Variant pk = DB->FldTypeToCode(ftPK), str = DB->FldTypeToCode(ftString),
                fk = DB->FldTypeToCode(ftFK), integ = DB->FldTypeToCode(ftInt);
  const Variant rule = DB->FKRuleToCode(fkNoAction);
  // :2 appears twice, so both caption columns get the same text.
  const QString obj = QStringLiteral(
      "insert into OBJ (OBJ_ID, OBJ_TABLE, OBJ_CAPT, OBJ_CAPT2) values (:0, :1, :2, :2)");
  const QString fld = QStringLiteral(
      "insert into FLD (FLD_ID, OBJ_ID, FLD_FIELD, FLDTYPE_ID, FLD_CAPT, FLD_NOTNULL, FLD_ACC) "
      "values (:0, :1, :2, :3, :4, :5, :6)");
  const QString dep =
      QStringLiteral("insert into DEP (DEP_ID, OBJ_ID, FLD_ID, FKRULE_ID) values (:0, :1, :2, :3)");
  const QString node = QStringLiteral(
      "insert into TBLTREE (TBLTREE_ID, TBL_ID, FLD_ID, TBLTREE_LFT, TBLTREE_RGT) "
      "values (:0, :1, :2, :3, :4)");
  DB->StartTransaction();
  for (int r = 0; r < kRefs; ++r) {
    write(obj,
          {refObj(r), QStringLiteral("BREF%1").arg(r), QStringLiteral("Справочник %1").arg(r)});
    write(fld, {refFld(r, 0), refObj(r), QStringLiteral("BREF%1_ID").arg(r), pk, "Код", 1, 0});
    for (int f = 1; f <= kRefColumns; ++f)
      write(fld, {refFld(r, f), refObj(r), QStringLiteral("BREF%1_N%2").arg(r).arg(f), str,
                  QStringLiteral("Название %1 справочника %2").arg(f).arg(r), 0, 0});
  }
  write(obj, {kMainObj, "BMAIN", "Документ"});
  write(fld, {mainFld(0), kMainObj, "BMAIN_ID", pk, "Код документа", 1, 0});
  for (int f = 1; f <= kOwnColumns; ++f)
    write(fld, {mainFld(f), kMainObj, QStringLiteral("BMAIN_F%1").arg(f), f % 2 ? integ : str,
                QStringLiteral("Поле %1 документа").arg(f), 0, 0});
  for (int r = 0; r < kRefs; ++r) {
    write(fld, {mainFld(kOwnColumns + 1 + r), kMainObj, QStringLiteral("BREF%1_ID").arg(r), fk,
                QStringLiteral("Ссылка %1").arg(r), r % 3 ? 0 : 1, 0});
    write(dep, {kFirstId + r, refObj(r), mainFld(kOwnColumns + 1 + r), rule});
  }
  // The owner field takes the id after the references, mainFld(37).
  const int owner = mainFld(kOwnColumns + 1 + kRefs);
  write(fld, {owner, kMainObj, "USR_ID", fk, "Ответственный", 0, 1});
  DB->CommitTransaction();
  DB->StartTransaction();
  auto s = DB->CreateIBSQLS();
  s->SetSql("select OBJ_ID from OBJ where OBJ_TABLE = 'USR'");
  s->ExecQuery();
  // The owner's reference points at the catalogue's existing USR object, whose id is looked up
  // rather than generated. It gets the dependency id after the twelve reference ones.
  write(dep, {kFirstId + kRefs, s->Field(0), owner, rule});
  s->Close();

  // The layout: the key, the own columns, then three columns through each reference.
  write(
      "insert into TBL (TBL_ID, OBJ_ID, TBL_SID, TBL_CAPT, TBL_DEFAULT) "
      "values (:0, :1, 'Bench', 'Документы', 1)",
      {kLayout, kMainObj});
  int id = kFirstId, pos = 1;
  // Nested-set bounds: 1 key + 24 own + 12 × (reference node + 3 columns) = 73 nodes, so the key
  // node spans 1..146 and encloses every other node.
  const int nodes = 1 + kOwnColumns + kRefs * (1 + kRefColumns);
  write(node, {++id, kLayout, mainFld(0), pos++, 2 * nodes});
  for (int f = 1; f <= kOwnColumns; ++f, pos += 2)
    write(node, {++id, kLayout, mainFld(f), pos, pos + 1});
  for (int r = 0; r < kRefs; ++r) {
    // Each reference node wraps its three columns. For reference 0 that is left 50, columns 51–52,
    // 53–54 and 55–56, then right 57. The last reference ends at 145, just inside the key's 146.
    const int left = pos++;
    for (int f = 1; f <= kRefColumns; ++f, pos += 2)
      write(node, {++id, kLayout, refFld(r, f), pos, pos + 1});
    write(node, {++id, kLayout, mainFld(kOwnColumns + 1 + r), left, pos++});
  }
  // The user's rights: levels per owner, ownerless records visible.
  write(
      "insert into UOA (UOA_ID, USR_ID, OBJ_ID, NOOWNACC_ID, OWNACC_ID) values (:0, 1, :1, :2, :3)",
      {kFirstId, kMainObj, DB->AccToCode(aReadTable), DB->AccToCode(aDetail)});
  DB->CommitTransaction();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TBenchDatabase bench;
  // Generation runs before loading, so the loaded catalogue already holds BMAIN, its references
  // and the layout.
  generate();
  TDB& db = bench.LoadAsFirstUser();

  TObj* main = db.ObjList->GetObjById(kMainObj);
  TTbl tbl;
  tbl.LoadById(kLayout, true);
  // Two filters: an own field and a field through a reference; a number and a reference's
  // field.
  TFilter first, second;
  first.RootFilterTree = TFilterTree::CreateByType(fttAnd);
  // BMAIN_F2 is a string column and BMAIN_F1 an integer one, matching "containing x" here and
  // "greater than 10" below.
  first.RootFilterTree->AddSomeFilterTree(Variant(), main->GetFldByField("BMAIN_F2"), false,
                                          fttContaining, "x");
  // refFld(4, 1) is BREF4_N1; the path through BREF4_ID makes this condition reach that
  // reference's field.
  TFilterTree* viaRef = first.RootFilterTree->AddSomeFilterTree(
      Variant(), db.ObjList->GetFldById(refFld(4, 1)), true, fttEqual, "y");
  viaRef->Path.Add(main->GetFldByField("BREF4_ID"));
  second.RootFilterTree = TFilterTree::CreateByType(fttOr);
  second.RootFilterTree->AddSomeFilterTree(Variant(), main->GetFldByField("BMAIN_F1"), false,
                                           fttGreater, 10);
  TFilterTree* empty = second.RootFilterTree->AddSomeFilterTree(
      Variant(), db.ObjList->GetFldById(refFld(7, 2)), false, fttEmpty, Variant::Null());
  empty->Path.Add(main->GetFldByField("BREF7_ID"));

  QString text;
  int columns = 0, joins = 0;
  // With ASkipReadAcc set, the builder skips reading the access settings, which the second timing
  // isolates.
  auto build = [&](bool ASkipReadAcc) {
    TSQL sql;
    sql.SkipReadAcc = ASkipReadAcc;
    sql.SetObj(main);
    sql.AddTbl(tbl);
    sql.AddFilter(&first);
    sql.AddFilter(&second);
    text = sql.GetSelectSQL();
    columns = int(sql.SQLFldList.size());
    joins = sql.JoinList().Count() - 1;
  };
  auto stmt = db.CreateIBSQLS();
  // Each timed run repeats both steps, setting the text and preparing it.
  auto prepare = [&] {
    stmt->SetSql(text);
    stmt->Prepare();
  };
  build(false);
  prepare();  // warm the engine's metadata cache

  const int runs = 201;
  // The goal ratio below uses this time, which includes reading the rights, not the no-read time.
  const double buildTime = MedianSeconds([&] { build(false); }, runs);
  const double buildNoAcc = MedianSeconds([&] { build(true); }, runs);
  const double prepareTime = MedianSeconds(prepare, 51);

  // The 4 access joins and the 3 columns not taken from the layout are fixed numbers here, not
  // counted from the builder.
  std::printf(
      "select: %d columns (%d of the layout), %d reference joins, %d access joins, %lld chars\n",
      columns, columns - 3, joins, 4, static_cast<long long>(text.size()));
  std::printf("build + render:          %8.1f us (median of %d; includes reading the rights)\n",
              buildTime * 1e6, runs);
  std::printf("build + render, no read: %8.1f us (settings already read)\n", buildNoAcc * 1e6);
  std::printf("engine prepare:          %8.1f us (median of 51)\n", prepareTime * 1e6);
  std::printf("ratio build/prepare:     %8.2f %% (goal: under 5 %%)\n",
              100.0 * buildTime / prepareTime);
  stmt.reset();
  return 0;
}
