#include "db/ddltext.h"

#include "db/format.h"

QStringList AgrTriggerTexts(const QString& ATable, const QString& AField, const QString& AAgrTable,
                            const QString& AAgrField, const QString& APKField,
                            const QString& AAgrChildField, bool AOrAlter) {
  const QString create = AOrAlter ? QStringLiteral("CREATE OR ALTER") : QStringLiteral("CREATE");
  auto text = [](std::initializer_list<QString> ALines) {
    return QStringList(ALines).join(QLatin1Char('\n'));
  };
  auto f = [](const char* AFormat, std::initializer_list<Variant> AArgs) {
    return Format(QString::fromUtf8(AFormat), AArgs);
  };
  const QString afterInsert = text({
      f("%s trigger %s_AI for %s", {create, AField, AAgrTable}),
      QStringLiteral("active after insert position 0"),
      QStringLiteral("AS"),
      QStringLiteral("begin"),
      f("  if (coalesce(NEW.%s, 0) <> 0) then", {AAgrField}),
      f("    update %s T", {ATable}),
      f("    set T.%s = coalesce(T.%s, 0) + coalesce(NEW.%s, 0)", {AField, AField, AAgrField}),
      f("    where T.%s = NEW.%s;", {APKField, AAgrChildField}),
      QStringLiteral("end"),
  });
  const QString afterDelete = text({
      f("%s trigger %s_AD for %s", {create, AField, AAgrTable}),
      QStringLiteral("active after delete position 0"),
      QStringLiteral("AS"),
      QStringLiteral("begin"),
      f("  if (coalesce(OLD.%s, 0) <> 0) then", {AAgrField}),
      f("    update %s T", {ATable}),
      f("    set T.%s = coalesce(T.%s, 0) - coalesce(OLD.%s, 0)", {AField, AField, AAgrField}),
      f("    where T.%s = OLD.%s;", {APKField, AAgrChildField}),
      QStringLiteral("end"),
  });
  const QString afterUpdate = text({
      f("%s trigger %s_AU for %s", {create, AField, AAgrTable}),
      QStringLiteral("active after update position 0"),
      QStringLiteral("AS"),
      QStringLiteral("begin"),
      f("  if (NEW.%s is not distinct from OLD.%s) then", {AAgrChildField, AAgrChildField}),
      f("    if (NEW.%s is distinct from OLD.%s) then", {AAgrField, AAgrField}),
      f("      update %s T", {ATable}),
      f("      set T.%s = coalesce(T.%s, 0) + coalesce(NEW.%s, 0) - coalesce(OLD.%s, 0)",
        {AField, AField, AAgrField, AAgrField}),
      f("      where T.%s = NEW.%s;", {APKField, AAgrChildField}),
      QStringLiteral("    else"),
      QStringLiteral("    begin"),
      QStringLiteral("    end"),
      QStringLiteral("  else"),
      QStringLiteral("    begin"),
      f("      if (coalesce(OLD.%s, 0) <> 0) then", {AAgrField}),
      f("        update %s T", {ATable}),
      f("        set T.%s = coalesce(T.%s, 0) - coalesce(OLD.%s, 0)", {AField, AField, AAgrField}),
      f("        where T.%s = OLD.%s;", {APKField, AAgrChildField}),
      f("      if (coalesce(NEW.%s, 0) <> 0) then", {AAgrField}),
      f("        update %s T", {ATable}),
      f("        set T.%s = coalesce(T.%s, 0) + coalesce(NEW.%s, 0)", {AField, AField, AAgrField}),
      f("        where T.%s = NEW.%s;", {APKField, AAgrChildField}),
      QStringLiteral("    end"),
      QStringLiteral("end"),
  });
  return {afterInsert, afterDelete, afterUpdate};
}
