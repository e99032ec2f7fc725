#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "db/codetypes.h"
#include "meta/obj.h"
#include "meta/ptrlist.h"
#include "sql/filter.h"

namespace fb {
class Statement;
}
class TObj;
class TFld;
class TFldList;
class TTbl;
class TTblTree;
class TSQLText;

// One table reference of a statement: the main table (T0) or a table reached by following a
// reference field from another join.
class TJoin {
 public:
  virtual ~TJoin() = default;

  int Index = 0;            // alias number: the table is written as T<Index>
  TObj* Obj = nullptr;      // object whose table is referenced
  TJoin* Join = nullptr;    // the join this one is reached from; null for the main table
  TFld* JoinFld = nullptr;  // reference field of Join's object holding this table's key
  bool Left = false;        // left outer join instead of inner join
};

// One access-rights join (UOA, UUA, USR, UGA).
class TJoinAcc : public TJoin {
 public:
  TFld* FKFld1 = nullptr;
  TFld* FKFld2 = nullptr;
  TJoin* Join1 = nullptr;
  int Value1 = 0;
  TJoin* Join2 = nullptr;
  TFld* Join2Fld = nullptr;
  int Value2 = 0;
};

// One column of a statement: a field read through the alias of a join.
struct TSQLFld {
  TFld* Fld = nullptr;
  TJoin* Join = nullptr;
};

// Builds the select, insert, update and delete text of one object's rows from the catalogue:
// joins along reference paths, the current user's access joins and condition, columns and
// filters. Filter values always travel as numbered parameters (SetParams).
class TSQL {
 public:
  TSQL();
  ~TSQL();
  TSQL(const TSQL&) = delete;
  TSQL& operator=(const TSQL&) = delete;

  TObj* Obj() const { return FObj; }
  // Starts a new statement on AObj; everything built before is discarded.
  void SetObj(TObj* AObj);

  // The join through which a field at the end of the reference path APath is read; the
  // joins of the path are created where needed.
  TJoin* AddJoin(TFld* AFld, const TFldList& APath, bool SkipFirstPath);
  // Position of the column reading AFld through AJoin, appended if absent.
  int AddSelFld(TFld* AFld, TJoin* AJoin);
  // A column of the main table; answers its position.
  int AddFld(TFld* AFld);
  // Every column of a table layout; stores each column's position in its node (ColNum).
  void AddTbl(const TTbl& ATbl);
  // Numbers the filter's nodes for this statement and ANDs it into the WHERE clause. The
  // filter stays the caller's. Nodes of type Between, In and Exist are refused.
  void AddFilter(TFilter* AFilter);

  QString GetSelectSQL() const;
  QString GetInsertSQL() const;
  QString GetUpdateSQL() const;
  QString GetDeleteSQL() const;

  // Binds the current values of the filter nodes to a statement prepared from this text.
  void SetParams(fb::Statement& AIBSQL) const;
  // Binds the filter values and runs the update or delete of the one record AId; a record
  // that is gone (no row changed) is an error, never a silent success.
  void ExecRecord(fb::Statement& AIBSQL, int AId) const;

  const TPtrList<TJoin>& JoinList() const { return FJoinList; }
  const TPtrList<TJoinAcc>& JoinAccList() const { return FJoinAccList; }
  const TPtrList<TFilter>& FilterList() const { return FFilterList; }
  const TFilter& AccFilter() const { return *FAccFilter; }
  int LastJoinIndex() const { return FLastJoinIndex; }
  int LastParamIndex() const { return FLastParamIndex; }

  std::vector<TSQLFld> SQLFldList;
  // The order of the select's rows: columns by position, then the main table's key, so that
  // the order is total and repeatable. Off, the select has no order by.
  struct TSQLOrder {
    int SQLFldIndex = -1;
    bool Desc = false;
  };
  bool Ordered = false;
  std::vector<TSQLOrder> OrderList;
  bool NoAcc = false;
  bool SkipReadAcc = false;
  int PKSQLFldIndex = -1;
  int OwnSQLFldIndex = -1;
  int GrpAccSQLFldIndex = -1;
  int UsrAccSQLFldIndex = -1;
  // The same of the record a detail row's rights follow (TObj::GetAccParent); -1 if none.
  int ParentOwnSQLFldIndex = -1;
  int ParentGrpAccSQLFldIndex = -1;
  int ParentUsrAccSQLFldIndex = -1;
  // The access values of one row of this select; AColumn reads the row's column by position.
  TAccValues AccValues(const std::function<Variant(int)>& AColumn) const;

 private:
  void Reset();
  void CheckObj() const;
  int NextJoinIndex() { return ++FLastJoinIndex; }
  int NextParamIndex() { return ++FLastParamIndex; }
  TJoin* MainJoin() const { return FJoinList[0]; }
  // The access joins, columns and condition of the object's rows (BuildAcc), and of the
  // pieces it is made of.
  struct TOwnerAcc {
    int Own = -1, Grp = -1, Usr = -1;
    std::unique_ptr<TFilterTree> Condition;
  };
  void BuildAcc(TObj* AObj);
  TJoinAcc* AddUOAJoin(TObj* AObj);
  // For an object with an access field whose rows are read through ARowJoin.
  TOwnerAcc AddOwnerAcc(TObj* AObj, TJoin* ARowJoin, TJoinAcc* AUOAJoin);
  static void AccLeaf(TFilterTree& AParent, TJoin* AJoin, TFld* AFld, bool ANotNull);
  TJoin* GetJoin(TFld* AFld, TJoin* AParent);
  void AddTblTree(const TTblTree& ANode, TJoin* AJoin);
  void PrepareFilterTree(TFilterTree& ANode);
  void AddSQLFilterTree(TSQLText& ASQL, const TFilterTree& ANode, int AIndent) const;
  // AInnerJoins: joins rendered left whose row must exist all the same.
  void AddWhere(TSQLText& ASQL, bool AWithAcc,
                const std::vector<const TJoin*>& AInnerJoins = {}) const;
  void AddOrderBy(TSQLText& ASQL) const;

  TObj* FObj = nullptr;
  TPtrList<TJoin> FJoinList{true};
  TPtrList<TJoinAcc> FJoinAccList{true};
  int FLastJoinIndex = -1;
  int FLastParamIndex = -1;
  TPtrList<TFilter> FFilterList{false};
  std::unique_ptr<TFilter> FAccFilter;
};
