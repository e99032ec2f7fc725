/*
 * Value templates of catalogue objects. Each OBJVALUE row becomes a TObjValue whose columns follow
 * the catalogue's OBJVALUE object. LoadTempl reads an object's rows together with their OBJVALPT
 * path rows. AddTemplValue then turns the path's field ids into reference fields, walking from the
 * object through each field's referenced object to the final field. Assign makes separate copies
 * of a list, carrying over the resolved object, field and path.
 */
#include "meta/templ.h"

#include "db/fbclient.h"
#include "db/tdb.h"
#include "db/utils.h"

// ---------------------------------------------------------------- TObjValue

TObjValue::TObjValue() {
  // The columns come from the catalogue's OBJVALUE object, so the catalogue must be loaded before
  // any TObjValue is made.
  AddAllFld(*DB->ObjList->GetObjByTable(QStringLiteral("OBJVALUE")));
}

// Keeps the pointer and the OBJ_ID column in step; a null object writes a null id.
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
  // Values are copied by column name first; the object and field pointers are then set from the
  // source, which rewrites OBJ_ID and FLD_ID to match them.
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
  // Callers may pass their own statements; otherwise the object's shared statements are used.
  fb::Statement& values = AIBSQL ? *AIBSQL : IBSQLS();
  fb::Statement& path = AIBSQL2 ? *AIBSQL2 : IBSQLS2();
  // A statement shared by every object keeps its prepared text.
  if (values.Sql() != kValues) values.SetSql(kValues);
  if (path.Sql() != kPath) path.SetSql(kPath);
  // Both statements are closed when the method leaves, including on an exception.
  fb::CloseOnExit closeValues(values);
  fb::CloseOnExit closePath(path);
  values.SetParam(QStringLiteral("OBJ_ID"), Id());
  for (values.ExecQuery(); !values.Eof(); values.Next()) {
    auto value = std::make_unique<TObjValue>();
    value->CopyDataFrom(values);
    std::vector<int> pathFldIds;
    // Path rows are read only when OBJVALUE_HASPATH is set. The path statement is closed after
    // each value so it can run again for the next one.
    if (value->HasPath()) {
      path.SetParam(QStringLiteral("OBJVALUE_ID"), value->Id());
      for (path.ExecQuery(); !path.Eof(); path.Next())
        pathFldIds.push_back(VarAsInt(path.Field(QStringLiteral("FLD_ID"))));
      path.Close();
    }
    AddTemplValue(std::move(value), pathFldIds);
  }
}

// The path is walked field by field. For example, with path [10, 20], field 10 of this object
// refers to object A, field 20 of A refers to B, and FLD_ID is then looked up in B. A path field
// without a referenced object stops the walk with an error, and errors from the walk are raised
// again naming this object.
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
  // Reached only when the whole path resolved; on an error the value is released with its
  // unique_ptr.
  TemplFldList().Add(std::move(AValue));
}
