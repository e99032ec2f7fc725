// The parts of the SQL builder and the filter list that read table layouts.
#include "db/tdb.h"
#include "db/uihooks.h"
#include "db/utils.h"
#include "layouts/tbl.h"
#include "meta/obj.h"
#include "sql/filter.h"
#include "sql/sqlbuilder.h"

// Puts the layout's columns into the select. The root's field becomes the key column, whose index
// is kept both in PKSQLFldIndex and in the root's ColNum.
void TSQL::AddTbl(const TTbl& ATbl) {
  CheckObj();
  if (!ATbl.TblTree)
    RaiseExceptionPosFmt(QStringLiteral("TSQL.AddTbl: У таблицы \"%s\" нет дерева колонок."),
                         {ATbl.Capt()});
  TTblTree& root = *ATbl.TblTree;
  PKSQLFldIndex = AddSelFld(root.Fld(), MainJoin());
  root.ColNum = PKSQLFldIndex;
  AddTblTree(root, MainJoin());
}

void TSQL::AddTblTree(const TTblTree& ANode, TJoin* AJoin) {
  for (TTblTree* child : ANode.TblTreeList) {
    // A reference node takes no column of its own. Its children are selected through the join for
    // its field, reached from the current join, so nested references chain joins.
    if (child->Fld()->FldType() == ftFK)
      AddTblTree(*child, GetJoin(child->Fld(), AJoin));
    else
      child->ColNum = AddSelFld(child->Fld(), AJoin);
  }
}

void TFilterList::Load(const TTbl& ATbl) {
  Clear();
  const bool byLink = !ATbl.ObjLinkId().isNull();
  QString sql = QStringLiteral("select FLTR_ID\nfrom FLTR F\nwhere F.FLTR_ALWAYS = 1\n");
  if (DevMode) sql += QStringLiteral("and F.FLTR_DEV <> 1\n");
  sql += QStringLiteral("and ((F.TBL_ID = :TBL_ID)\n");
  // The DEP_ID condition and its parameter exist only for a layout owned by a link. Filters bound
  // to the layout, to its link or to its listed object all match.
  if (byLink) sql += QStringLiteral("or (F.DEP_ID = :DEP_ID)\n");
  sql += QStringLiteral("or (F.OBJ_ID = :OBJ_ID)\n)");
  fb::CloseOnExit closer(*FIBSQLS);
  FIBSQLS->SetSql(sql);
  FIBSQLS->SetParam(QStringLiteral("TBL_ID"), ATbl.Id());
  if (byLink) FIBSQLS->SetParam(QStringLiteral("DEP_ID"), VarAsInt(ATbl.ObjLinkId()));
  FIBSQLS->SetParam(QStringLiteral("OBJ_ID"), ATbl.GetObj()->Id());
  for (FIBSQLS->ExecQuery(); !FIBSQLS->Eof(); FIBSQLS->Next()) {
    auto filter = std::make_unique<TFilter>();
    filter->RaiseLoad = true;
    filter->LoadById(VarAsInt(FIBSQLS->Field(0)));
    Add(std::move(filter));
  }
}
