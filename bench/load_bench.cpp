// Loads a generated catalogue (300 objects of 25 fields, 400 links, 200 formula fields) through
// DB.Load and reads the same rows with one bulk select per catalogue table through the same
// data-access layer; prints both times, their ratio and the memory of the loaded graph.
#include <malloc.h>

#include <QCoreApplication>
#include <cstdio>
#include <vector>

#include "benchutil.h"
#include "db/tdb.h"
#include "meta/obj.h"

namespace {

constexpr int kObjects = 300;
constexpr int kFieldsPerObject = 25;
constexpr int kLinks = 400;
constexpr int kFormulas = 200;
constexpr int kFirstId = 100000;  // clear of the catalogue's own keys

// Executes and then closes, so the same prepared insert can run again with new parameters.
void exec(fb::Statement& AStmt) {
  AStmt.ExecQuery();
  AStmt.Close();
}

// Looks up a code-table key by its text identifier, written into the statement as text. For
// example, ("FKRULE", "Cascade") selects FKRULE_ID from FKRULE where FKRULE_SID = 'Cascade'.
int codeOf(const char* ATable, const char* ASId) {
  auto s = DB->CreateIBSQLS();
  s->SetSql(QStringLiteral("select %1_ID from %1 where %1_SID = '%2'").arg(ATable, ASId));
  s->ExecQuery();
  return s->Field(0).toInt();
}

// Writes the catalogue rows directly in one transaction. Objects GEN0 to GEN299 get 25 fields
// each, 7,500 in all.
void generateCatalogue() {
  const int ftString = codeOf("FLDTYPE", "String"), ftPK = codeOf("FLDTYPE", "PK"),
            ftFK = codeOf("FLDTYPE", "FK"), ftNum = codeOf("FLDTYPE", "Num182"),
            ftFormula = codeOf("FLDTYPE", "Formula"), fkCascade = codeOf("FKRULE", "Cascade"),
            ffMul = codeOf("FRMLFUNC", "Mul");
  DB->StartTransaction();
  auto obj = DB->CreateIBSQLC();
  obj->SetSql("insert into OBJ (OBJ_ID, OBJ_TABLE, OBJ_CAPT, OBJ_CAPT2) values (:ID, :T, :C, :C)");
  auto fld = DB->CreateIBSQLC();
  fld->SetSql(
      "insert into FLD (FLD_ID, OBJ_ID, FLD_FIELD, FLDTYPE_ID, FLD_SIZE, FLD_CAPT, FLD_HASFRML) "
      "values (:ID, :OBJ, :F, :T, 40, :C, :H)");
  auto dep = DB->CreateIBSQLC();
  dep->SetSql("insert into DEP (DEP_ID, OBJ_ID, FLD_ID, FKRULE_ID) values (:ID, :OBJ, :FLD, :R)");
  auto node = DB->CreateIBSQLC();
  node->SetSql(
      "insert into FRMLTREE (FRMLTREE_ID, FLD_ID, FRMLTREE_LFT, FRMLTREE_RGT, FRMLFUNC_ID, "
      "FLD_ID_VALUE) values (:ID, :FLD, :L, :R, :F, :V)");
  // Gives each field its own key because f stays below 25. For example, object 2, field 3 gives
  // 100000 + 50 + 3 = 100053.
  auto fieldId = [](int o, int f) { return kFirstId + o * kFieldsPerObject + f; };
  int links = 0, formulas = 0, nodeId = kFirstId;
  for (int o = 0; o < kObjects; ++o) {
    obj->SetParam("ID", kFirstId + o);
    obj->SetParam("T", QStringLiteral("GEN%1").arg(o));
    obj->SetParam("C", QStringLiteral("Объект %1").arg(o));
    exec(*obj);
    for (int f = 0; f < kFieldsPerObject; ++f) {
      // Field 0 is the key, 1-2 references, 3-4 amounts, 5 a formula on some objects.
      int type = ftString;
      bool formula = false;
      // References start at object 1 and stop at 400, so objects 1 to 200 get two each. Formulas
      // go to every object with o % 3 != 2, exactly 200 of the 300. Unused slots stay strings.
      if (f == 0)
        type = ftPK;
      else if ((f == 1 || f == 2) && links < kLinks && o > 0)
        type = ftFK, ++links;
      else if (f == 3 || f == 4)
        type = ftNum;
      else if (f == 5 && formulas < kFormulas && o % 3 != 2)
        type = ftFormula, formula = true, ++formulas;
      fld->SetParam("ID", fieldId(o, f));
      fld->SetParam("OBJ", kFirstId + o);
      fld->SetParam("F", QStringLiteral("F%1_%2").arg(o).arg(f));
      fld->SetParam("T", type);
      fld->SetParam("C", QStringLiteral("Поле %1 объекта %2").arg(f).arg(o));
      fld->SetParam("H", formula ? 1 : 0);
      exec(*fld);
      if (type == ftFK) {
        dep->SetParam("ID", kFirstId + links);
        // The target (o * 7 + f) % o is always below o, so it points at an object already
        // inserted. The o > 0 check above rules out division by zero. For example, o = 5, f = 1
        // gives 36 % 5 = 1, object 100001.
        dep->SetParam("OBJ", kFirstId + (o * 7 + f) % o);
        dep->SetParam("FLD", fieldId(o, f));
        dep->SetParam("R", fkCascade);
        exec(*dep);
      }
      if (formula) {  // F5 = F3 * F4
        // Stores the formula as a nested set: the Mul node (1, 6) holds F3 (2, 3) and F4 (4, 5).
        const int lft[] = {1, 2, 4}, rgt[] = {6, 3, 5}, value[] = {0, fieldId(o, 3), fieldId(o, 4)};
        for (int n = 0; n < 3; ++n) {
          node->SetParam("ID", ++nodeId);
          node->SetParam("FLD", fieldId(o, f));
          node->SetParam("L", lft[n]);
          node->SetParam("R", rgt[n]);
          node->SetParam("F", n == 0 ? Variant(ffMul) : Variant::Null());
          node->SetParam("V", n == 0 ? Variant::Null() : Variant(value[n]));
          exec(*node);
        }
      }
    }
  }
  // Releases the statements before the commit.
  obj.reset(), fld.reset(), dep.reset(), node.reset();
  DB->CommitTransaction();
}

// Reads every row of six catalogue tables and counts the cells. The count is printed from only
// when nothing came back.
void bulkRead() {
  const char* tables[] = {"OBJ", "FLD", "DEP", "FRMLTREE", "FRMLTRPT", "UOA"};
  long cells = 0;
  for (const char* table : tables) {
    auto s = DB->CreateIBSQLS();
    s->SetSql(QStringLiteral("select * from %1").arg(table));
    for (s->ExecQuery(); !s->Eof(); s->Next()) cells += s->Row().size();
  }
  if (cells == 0) std::puts("nothing read");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  TBenchDatabase bench;
  TDB& db = bench.Db;
  generateCatalogue();
  db.Load();  // warm the engine's cache and the code tables
  int fields = 0;
  // Counts the fields once, for the bytes-per-field figure.
  for (const auto& obj : *db.ObjList) fields += obj->FldList.Count();
  db.Clear();

  const int runs = 7;
  const double load = MedianSeconds(
      [&] {
        // Clears before every Load, so each timed run rebuilds the whole graph.
        db.Clear();
        db.Load();
      },
      runs);
  const double bulk = MedianSeconds(bulkRead, runs);

  db.Clear();
  // Trims the heap so that uordblks, the bytes in use, is measured just before Load. The
  // difference after Load is what the loaded graph still holds.
  malloc_trim(0);
  const size_t before = mallinfo2().uordblks;
  db.Load();
  const size_t after = mallinfo2().uordblks;

  std::printf("objects loaded: %d, fields: %d\n", db.ObjList->Count(), fields);
  std::printf("DB.Load:            %8.2f ms (median of %d)\n", load * 1000, runs);
  std::printf("bulk select:        %8.2f ms (median of %d)\n", bulk * 1000, runs);
  std::printf("ratio Load/bulk:    %8.2f (goal: at most 3)\n", load / bulk);
  std::printf("graph memory:       %8.1f KiB, %.0f bytes per field\n", (after - before) / 1024.0,
              double(after - before) / fields);
  return 0;
}
