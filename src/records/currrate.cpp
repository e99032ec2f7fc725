/*
 * Looks up exchange rates for a record editor and keeps every rate it has read in memory. The
 * first call reads the base currency from CURR and then puts the rate query on the same statement,
 * so later calls only rebind its parameters. The base currency always gets 1. Any other currency
 * and date is served from the cache when it was asked for before; otherwise the latest CURRATE row
 * on or before the date is read, cached and returned.
 */
#include "records/currrate.h"

#include "db/fbclient.h"
#include "db/tdb.h"
#include "db/utils.h"
#include "records/atritem.h"

TCurrRateTable::TCurrRateTable() : IBSQLS(DB->CreateIBSQLS()) {}

TCurrRateTable::~TCurrRateTable() = default;

Variant TCurrRateTable::GetRate(const Variant& ACurr, const Variant& ADate) {
  if (!ACurr.isAssigned() || !ADate.isAssigned()) return Variant::Null();
  // This block runs only until a base currency has been found. If none is found the call raises,
  // so the next call tries again.
  if (FBaseValuteCode.isNull()) {
    {
      fb::CloseOnExit closer(*IBSQLS);
      IBSQLS->SetSql(QStringLiteral("select CURR_ID\nfrom CURR\nwhere CURR_BASE = 1"));
      IBSQLS->ExecQuery();
      if (IBSQLS->Eof())
        RaiseExceptionPos(
            QStringLiteral("Невозможно получить курс, т.к. не указана базовая валюта."));
      FBaseValuteCode = IBSQLS->Field(QStringLiteral("CURR_ID"));
    }
    IBSQLS->SetSql(
        QStringLiteral("select C.CURRATE_VALUE\nfrom CURRATE C\nwhere C.CURR_ID = :CURR_ID\n"
                       "and C.CURRATE_DATE <= :CURRATE_DATE\norder by CURRATE_DATE desc"));
  }
  if (ACurr == FBaseValuteCode) return Variant(1);
  const int curr = VarAsInt(ACurr);
  const QDate date = ADate.toDate();
  // A cache hit needs the same currency and the same date asked for. Two different dates that
  // resolve to one CURRATE row are read and cached separately.
  for (const TCurrRate& r : FItems)
    if (r.Date == date && r.Curr == curr) return Variant(r.Value);

  fb::CloseOnExit closer(*IBSQLS);
  IBSQLS->SetParam(QStringLiteral("CURR_ID"), curr);
  IBSQLS->SetParam(QStringLiteral("CURRATE_DATE"), date);
  IBSQLS->ExecQuery();
  if (IBSQLS->Eof())
    RaiseExceptionPosFmt(QStringLiteral("Курс не найден для валюты с кодом \"%d\" на дату \"%s\"."),
                         {curr, Variant(date).toString()});
  const Fixed4 value = IBSQLS->Field(QStringLiteral("CURRATE_VALUE")).toFixed(4);
  FItems.push_back({curr, date, value});
  DebMsgFmt(
      QStringLiteral("Запрошен курс для валюты с кодом \"%d\" на дату \"%s\". Он равен \"%g\""),
      {curr, Variant(date).toString(), Variant(value)});
  return Variant(value);
}
