/*
 * Reads the HIST rows kept for an object and turns each into a THistRow ready for display. TReader
 * runs one select per Read call and maps each row's stored column name to the object's current
 * field through a per-reader cache. It converts the stored old and new text to that field's type,
 * then, with the cursor closed, replaces reference keys by the referenced record's template text,
 * cached per target object and key. ReadRecordHistory checks that the user may open the record's
 * card, reads its own rows, adds the rows of each detail object that belong to it and re-sorts all
 * by HistId. ReadDeletions refuses non-administrators and reads only deletion rows.
 */
#include "records/histrows.h"

#include <QHash>
#include <QMap>
#include <algorithm>
#include <memory>

#include "db/errors.h"
#include "db/fbclient.h"
#include "db/fixed.h"
#include "db/history.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "meta/obj.h"
#include "meta/sobj.h"
#include "meta/templ.h"
#include "sql/filter.h"
#include "sql/sqlbuilder.h"

namespace {

// Whether the current user's select of AObj lists record AId, and with AAcc whether its
// rights allow that level.
bool Visible(TObj& AObj, const Variant& AId, TAcc AAcc) {
  // The SQL builder makes a select of AObj holding only the key field, filtered on key equal to
  // AId, so at most that one record comes back.
  TSQL sql;
  sql.SetObj(&AObj);
  sql.AddFld(AObj.PKFld);
  TFilter key;
  key.RootFilterTree = TFilterTree::CreateByParam(0, AObj.PKFld, false, fttEqual, AId);
  sql.AddFilter(&key);
  auto select = DB->CreateIBSQLS();
  select->SetSql(sql.GetSelectSQL());
  fb::CloseOnExit closer(*select);
  sql.SetParams(*select);
  select->ExecQuery();
  // No row means the record is absent or not in this user's select; AAcc is then never consulted.
  if (select->Eof()) return false;
  return AObj.CanAccRow(sql.AccValues([&](int AIndex) { return select->Field(AIndex); }), AAcc);
}

// Matched without regard to case; the first match wins, and nullptr means the object has no such
// field now.
const TFld* FieldOf(const TObj& AObj, const QString& AColumn) {
  for (const TFld* fld : AObj.FldList)
    if (fld->Field().compare(AColumn, Qt::CaseInsensitive) == 0) return fld;
  return nullptr;
}

// The engine's text of a value back as the field's value.
Variant Typed(const Variant& AText, TFldType AType) {
  if (AText.isNull()) return Variant::Null();
  const QString text = AText.toString();
  switch (AType) {
    case ftInt:
    case ftBoolean:
    case ftPK:
    case ftFK: {
      bool ok = false;
      const int value = text.toInt(&ok);
      // Text that does not parse stays text: "42" becomes the integer 42, while "4x" is shown as
      // written.
      return ok ? Variant(value) : Variant(text);
    }
    case ftNum182:
    case ftNum183:
    case ftNum184: {
      Fixed4 value;
      // Parsed with a point as the separator and four decimal places; if that fails the text is
      // kept.
      return Fixed4::Parse(text, u".", 4, value) ? Variant(value) : Variant(text);
    }
    case ftDate: {
      // Only the ISO year-month-day form is accepted; anything else stays text.
      const QDate date = QDate::fromString(text, Qt::ISODate);
      return date.isValid() ? Variant(date) : Variant(text);
    }
    default:
      return Variant(text);
  }
}

class TReader {
 public:
  explicit TReader(TObj& AObj) : FObj(AObj) {}

  // APrefix names the record in the field's column (a detail row of the record shown).
  std::vector<THistRow> Read(const QString& AWhere, const Variant& AParam,
                             const QString& APrefix = QString()) {
    auto s = DB->CreateIBSQLS();
    // HIST_TIME comes back cast to text so TimeOf can read its time part. The left join keeps rows
    // whose user is not in USR, leaving User empty. AWhere is spliced in as given and may use :P
    // and :T, and the order gives newest first.
    s->SetSql(QStringLiteral(
                  "select H.HIST_REC, cast(H.HIST_TIME as varchar(24)), U.USR_NAME, H.HIST_KIND, "
                  "H.HIST_FIELD, H.HIST_OLD, H.HIST_NEW, H.HIST_ID from HIST H "
                  "left join USR U on U.USR_ID = H.USR_ID "
                  "where H.OBJ_ID = :OBJ_ID and %1 order by H.HIST_ID desc")
                  .arg(AWhere));
    s->SetParam(QStringLiteral("OBJ_ID"), FObj.Id());
    s->SetParam(QStringLiteral("P"), AParam);
    // The parent's key as the history's text of it.
    if (s->HasParam(QStringLiteral("T"))) s->SetParam(QStringLiteral("T"), AParam.toString());
    std::vector<THistRow> rows;
    {
      // The cursor closes at the end of this block, before the second pass, whose RefText may run
      // selects of its own.
      fb::CloseOnExit closer(*s);
      for (s->ExecQuery(); !s->Eof(); s->Next()) {
        THistRow row;
        row.RecId = VarAsInt(s->Field(0));
        row.HistId = VarAsInt(s->Field(7));
        // The driver reads a timestamp's date only; the text keeps the time.
        row.Time = TimeOf(s->Field(1).toString());
        row.User = s->Field(2).isNull() ? QString() : s->Field(2).toString();
        row.Kind = VarAsInt(s->Field(3));
        row.KindText = HistKindText(row.Kind);
        const QString column = s->Field(4).isNull() ? QString() : s->Field(4).toString();
        // contains, not value, decides the lookup, so a column with no field caches nullptr and is
        // searched for only once per reader.
        if (!column.isEmpty() && !FFields.contains(column))
          FFields.insert(column, FieldOf(FObj, column));
        row.Fld = column.isEmpty() ? nullptr : FFields.value(column);
        row.FieldCapt = row.Fld ? row.Fld->Capt() : column;
        if (!APrefix.isEmpty())
          row.FieldCapt = QStringLiteral("%1 %2%3").arg(APrefix).arg(row.RecId).arg(
              row.FieldCapt.isEmpty() ? QString() : QStringLiteral(": ") + row.FieldCapt);
        // A row with no field, such as a record's coming or going or a dropped column, shows its
        // values as text.
        row.FldType = row.Fld ? row.Fld->FldType() : ftString;
        row.Old = Typed(s->Field(5), row.FldType);
        row.New = Typed(s->Field(6), row.FldType);
        rows.push_back(std::move(row));
      }
    }
    for (THistRow& row : rows) {
      if (!row.Fld || row.FldType != ftFK) continue;
      row.Old = RefText(*row.Fld, row.Old);
      row.New = RefText(*row.Fld, row.New);
      // Once the value is the referenced record's text, the row is shown as a string.
      row.FldType = ftString;
    }
    return rows;
  }

 private:
  // A reference shows the record it names as its template does, where that record is there
  // and readable; the key alone otherwise.
  Variant RefText(const TFld& AFld, const Variant& AKey) {
    if (AKey.isNull()) return AKey;
    TObj* target = AFld.FKObj();
    bool ok = false;
    const int id = AKey.toString().toInt(&ok);
    // With no target object, or a key that is not an integer, the key's own text is shown.
    if (!target || !ok) return AKey.toString();
    // FRefs holds both template texts and bare numbers, so each referenced record is looked up at
    // most once per reader.
    const QPair<int, int> key{target->Id(), id};
    auto known = FRefs.constFind(key);
    if (known != FRefs.constEnd()) return *known;
    QString text = QString::number(id);
    // Catalogue objects skip the row check. For others the template text is used only when the
    // user may read that record and the target has a template; otherwise the bare number stays.
    if ((target->Meta() || Visible(*target, id, aReadTable)) && !target->TemplFldList().Empty() &&
        !target->Templ().isEmpty())
      text = target->GetValueById(id);
    FRefs.insert(key, text);
    return text;
  }

  // "YYYY-MM-DD HH:MM:SS.ffff" read by position: a history of many rows opens faster.
  static QDateTime TimeOf(const QString& AText) {
    // Shorter text gives a null QDateTime, and the fraction after the seconds is ignored. Year
    // sits at 0–3, month at 5–6, day at 8–9, hour at 11–12, minute at 14–15 and second at 17–18.
    if (AText.size() < 19) return QDateTime();
    const QStringView t(AText);
    return QDateTime(QDate(t.mid(0, 4).toInt(), t.mid(5, 2).toInt(), t.mid(8, 2).toInt()),
                     QTime(t.mid(11, 2).toInt(), t.mid(14, 2).toInt(), t.mid(17, 2).toInt()));
  }

  // Held by reference, so the object must outlive the reader.
  TObj& FObj;
  QMap<QPair<int, int>, QString> FRefs;
  QHash<QString, const TFld*> FFields;
};

}  // namespace

QString HistKindText(int AKind) {
  switch (static_cast<THistKind>(AKind)) {
    case THistKind::Insert:
      return QStringLiteral("Добавление");
    case THistKind::Update:
      return QStringLiteral("Изменение");
    case THistKind::Delete:
      return QStringLiteral("Удаление");
  }
  // A kind outside the three known values is shown as its number.
  return QString::number(AKind);
}

std::vector<THistRow> ReadRecordHistory(TObj& AObj, int ARecId) {
  // Catalogue objects are not checked. For others the select must list the record and its rights
  // must allow opening the card; otherwise this throws before anything is read.
  if (!AObj.Meta() && !Visible(AObj, ARecId, aReadCard))
    RaiseExceptionPosFmt(
        QStringLiteral("История записи объекта \"%s\" недоступна: у вас нет доступа к записи."),
        {AObj.Capt()});
  std::vector<THistRow> rows = TReader(AObj).Read(QStringLiteral("H.HIST_REC = :P"), ARecId);
  // The record's detail rows (a deal's lines and payments) belong to what it looked like:
  // those there now and those whose history names the record as their parent.
  bool details = false;
  for (const TObjLink* link : AObj.ChildList) {
    const TFld* parentFld = link->ChildFld();
    TObj* child = parentFld ? parentFld->Obj() : nullptr;
    // Only detail links count; a link back to the object itself, or a child without a key field,
    // is skipped.
    if (!link->Det() || !child || child == &AObj || !child->PKFld) continue;
    // A child row belongs if that child record's parent column holds the record now, or if its
    // history ever had the parent column's old or new value equal to the record's key as text. The
    // second case catches details since moved or deleted.
    const QString where =
        QStringLiteral(
            "(H.HIST_REC in (select %1 from %2 where %3 = :P) or H.HIST_REC in "
            "(select R.HIST_REC from HIST R where R.OBJ_ID = %4 and R.HIST_FIELD = "
            "'%3' and (cast(R.HIST_OLD as varchar(20)) = :T or "
            "cast(R.HIST_NEW as varchar(20)) = :T)))")
            .arg(child->PKFld->Field(), child->Table(), parentFld->Field())
            .arg(child->Id());
    // Each child gets its own reader, hence its own caches, and its caption as the row prefix.
    for (THistRow& row : TReader(*child).Read(where, ARecId, child->Capt())) {
      rows.push_back(std::move(row));
      details = true;
    }
  }
  // The record's own rows already come newest first; only appended detail rows need the merge by
  // HistId, kept stable for equal values.
  if (details)
    std::stable_sort(rows.begin(), rows.end(),
                     [](const THistRow& A, const THistRow& B) { return A.HistId > B.HistId; });
  return rows;
}

std::vector<THistRow> ReadDeletions(TObj& AObj) {
  // The check runs before any select.
  if (!DB->IsAdmin())
    RaiseExceptionPosFmt(
        QStringLiteral("Историю удалений объекта \"%s\" просматривает только администратор."),
        {AObj.Capt()});
  return TReader(AObj).Read(QStringLiteral("H.HIST_KIND = :P"),
                            static_cast<int>(THistKind::Delete));
}
