#include "meta/templ.h"

#include "db/fbclient.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "sql/filter.h"
#include "sql/sqlbuilder.h"

// ---------------------------------------------------------------- TObjValue

TObjValue::TObjValue() {
  AddAllFld(*DB->ObjList->GetObjByTable(QStringLiteral("OBJVALUE")));
}

void TObjValue::SetObj(TObj* AObj) {
  FObj = AObj;
  Set(QStringLiteral("OBJ_ID"), AObj ? Variant(AObj->Id()) : Variant::Null());
}

void TObjValue::SetFld(TFld* AFld) {
  FFld = AFld;
  Set(QStringLiteral("FLD_ID"), AFld ? Variant(AFld->Id()) : Variant::Null());
}

// ---------------------------------------------------------------- TTemplFldList

void TTemplFldList::Assign(const TTemplFldList& ATemplFldList) {
  Clear();
  for (const TObjValue* source : ATemplFldList) {
    auto copy = std::make_unique<TObjValue>();
    copy->CopyDataFrom(*source);
    copy->SetObj(source->Obj());
    copy->SetFld(source->Fld());
    copy->Path.Assign(source->Path);
    Add(std::move(copy));
  }
}

// ---------------------------------------------------------------- TObj

void TObj::LoadTempl(fb::Statement* AIBSQL, fb::Statement* AIBSQL2) {
  static const QString kValues =
      QStringLiteral("select * from OBJVALUE where OBJ_ID = :OBJ_ID order by OBJVALUE_ID");
  static const QString kPath = QStringLiteral(
      "select * from OBJVALPT where OBJVALUE_ID = :OBJVALUE_ID order by OBJVALPT_ID");
  fb::Statement& values = AIBSQL ? *AIBSQL : IBSQLS();
  fb::Statement& path = AIBSQL2 ? *AIBSQL2 : IBSQLS2();
  // A statement shared by every object keeps its prepared text.
  if (values.Sql() != kValues) values.SetSql(kValues);
  if (path.Sql() != kPath) path.SetSql(kPath);
  fb::CloseOnExit closeValues(values);
  fb::CloseOnExit closePath(path);
  values.SetParam(QStringLiteral("OBJ_ID"), Id());
  for (values.ExecQuery(); !values.Eof(); values.Next()) {
    auto value = std::make_unique<TObjValue>();
    value->CopyDataFrom(values);
    std::vector<int> pathFldIds;
    if (value->HasPath()) {
      path.SetParam(QStringLiteral("OBJVALUE_ID"), value->Id());
      for (path.ExecQuery(); !path.Eof(); path.Next())
        pathFldIds.push_back(VarAsInt(path.Field(QStringLiteral("FLD_ID"))));
      path.Close();
    }
    AddTemplValue(std::move(value), pathFldIds);
  }
}

void TObj::AddTemplValue(std::unique_ptr<TObjValue> AValue, const std::vector<int>& APathFldIds) {
  AValue->SetObj(this);
  try {
    TObj* current = this;
    for (const int fldId : APathFldIds) {
      TFld* ref = current->GetFldById(fldId);
      AValue->Path.Add(ref);
      current = ref->FKObj();
      if (!current)
        RaiseExceptionPosFmt(
            QStringLiteral("TObj.LoadTempl: Поле \"%s\" в пути шаблона не является ссылкой."),
            {ref->Capt()});
    }
    AValue->SetFld(current->GetFldById(AValue->FldId()));
  } catch (const ExceptionPos&) {
    RaiseExceptionPosFmt(QStringLiteral("Объект \"%s\": Загрузка шаблона."), {Capt()});
  } catch (const EVariantError&) {
    RaiseExceptionPosFmt(QStringLiteral("Объект \"%s\": Загрузка шаблона."), {Capt()});
  }
  TemplFldList().Add(std::move(AValue));
}

QString TObj::GetValueById(int AId) {
  const TTemplFldList& fields = TemplFldList();
  if (fields.Empty())
    RaiseExceptionPosFmt(QStringLiteral("У объекта \"%s\" не указаны поля для шаблона значения."),
                         {Capt()});
  const QString templ = Templ();
  if (templ.isEmpty())
    RaiseExceptionPosFmt(QStringLiteral("У объекта \"%s\" не указан шаблон значения."), {Capt()});
  const QString place = QStringLiteral("%s");
  if (CountSubStr(place, templ) != fields.Count())
    RaiseExceptionPosFmt(QStringLiteral("У объекта \"%s\" количество значений \"%%s\" в шаблоне не "
                                        "соответствует количеству полей шаблона."),
                         {Capt()});

  TSQL sql;
  sql.NoAcc = true;
  sql.SetObj(this);
  for (const TObjValue* value : fields)
    sql.AddSelFld(value->Fld(), sql.AddJoin(value->Fld(), value->Path, false));
  TFilter filter;
  filter.RootFilterTree = TFilterTree::CreateByParam(0, PKFld, false, fttEqual, AId);
  sql.AddFilter(&filter);
  const QString text = sql.GetSelectSQL();

  fb::Statement& select = IBSQLS();
  fb::CloseOnExit closer(select);
  select.SetSql(text);
  DebMsgFmt(QStringLiteral("Запрос получения значений шаблона для объекта \"%s\"\r\r%s"),
            {Capt(), text});
  sql.SetParams(select);
  select.ExecQuery();
  QString result = templ;
  // No record with that key: the template with its places left empty.
  if (select.Eof()) return result.replace(place, QString());
  for (int i = 0; i < select.FieldCount(); ++i) {
    const qsizetype at = result.indexOf(place);
    if (at < 0) break;
    result.replace(at, place.size(), select.Field(i).toString());
  }
  return result;
}
