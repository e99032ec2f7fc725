#include "db/demoupgrade.h"

#include "db/ddltext.h"

namespace {

// Adds a constraint unless the table has one of that name (a constraint cannot be replaced).
QString AddConstraintOnce(const QString& ATable, const QString& AName, const QString& ADefinition) {
  QString ddl =
      QStringLiteral("alter table %1 add constraint %2 %3").arg(ATable, AName, ADefinition);
  ddl.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QStringLiteral(
             "execute block as\n"
             "begin\n"
             "  if (not exists(select 1 from RDB$RELATION_CONSTRAINTS\n"
             "                 where RDB$CONSTRAINT_NAME = '%1')) then\n"
             "    execute statement '%2';\n"
             "end")
      .arg(AName, ddl);
}

}  // namespace

QStringList DemoTrustUpgradeStatements() {
  QStringList statements;
  struct Sum {
    const char *Table, *Field, *Child, *Summed, *Key, *Ref;
  };
  const Sum sums[] = {
      {"DEAL", "DEAL_SUM", "DEALPROD", "DEALPROD_PAY", "DEAL_ID", "DEAL_ID"},
      {"DEAL", "DEAL_PAID", "DEALPAYM", "DEALPAYM_SUM", "DEAL_ID", "DEAL_ID"},
      {"DEALPROD", "DEALPROD_PAID", "PRODPAYM", "PRODPAYM_SUM", "DEALPROD_ID", "DEALPROD_ID"},
      {"DEALPROD", "DEALPROD_SHPD", "PRODSHIP", "PRODSHIP_CNT", "DEALPROD_ID", "DEALPROD_ID"},
  };
  for (const Sum& s : sums)
    statements << AgrTriggerTexts(QString::fromLatin1(s.Table), QString::fromLatin1(s.Field),
                                  QString::fromLatin1(s.Child), QString::fromLatin1(s.Summed),
                                  QString::fromLatin1(s.Key), QString::fromLatin1(s.Ref), true);

  // A group has a name: a nameless one is named after its key rather than refused.
  statements << QStringLiteral(
                    "update PRODGRP set PRODGRP_NAME = 'Группа ' || PRODGRP_ID "
                    "where coalesce(trim(PRODGRP_NAME), '') = ''")
             << QStringLiteral("alter table PRODGRP alter PRODGRP_NAME set not null")
             << AddConstraintOnce(QStringLiteral("PRODGRP"), QStringLiteral("CHK_PRODGRP_NAME"),
                                  QStringLiteral("check (trim(PRODGRP_NAME) <> '')"));
  // A payment has an amount: an empty one takes what its shares of the lines add up to.
  statements << QStringLiteral(
                    "update DEALPAYM P set P.DEALPAYM_SUM = coalesce((select sum(S.PRODPAYM_SUM) "
                    "from PRODPAYM S where S.DEALPAYM_ID = P.DEALPAYM_ID), 0) "
                    "where P.DEALPAYM_SUM is null")
             << QStringLiteral("alter table DEALPAYM alter DEALPAYM_SUM set not null");
  statements << QStringLiteral(
      "update FLD F set F.FLD_NOTNULL = 1 where F.FLD_NOTNULL = 0 and exists ("
      "select * from OBJ O where O.OBJ_ID = F.OBJ_ID and ("
      "(O.OBJ_TABLE = 'PRODGRP' and F.FLD_FIELD = 'PRODGRP_NAME') or "
      "(O.OBJ_TABLE = 'DEALPAYM' and F.FLD_FIELD = 'DEALPAYM_SUM')))");
  // A rate of zero divides by zero in every price; two rates of one day make the rate a guess.
  statements << AddConstraintOnce(QStringLiteral("CURRATE"), QStringLiteral("CHK_CURRATE_VALUE"),
                                  QStringLiteral("check (CURRATE_VALUE > 0)"))
             << AddConstraintOnce(QStringLiteral("CURRATE"), QStringLiteral("UNQ_CURRATE_DATE"),
                                  QStringLiteral("unique (CURR_ID, CURRATE_DATE)"));
  // The totals were short wherever an amount was set after it had been empty; counted again
  // last, as the new triggers take effect only when the bracket commits.
  statements << QStringLiteral(
                    "update DEAL D set D.DEAL_SUM = coalesce((select sum(L.DEALPROD_PAY) "
                    "from DEALPROD L where L.DEAL_ID = D.DEAL_ID), 0)")
             << QStringLiteral(
                    "update DEAL D set D.DEAL_PAID = coalesce((select sum(P.DEALPAYM_SUM) "
                    "from DEALPAYM P where P.DEAL_ID = D.DEAL_ID), 0)");
  return statements;
}
