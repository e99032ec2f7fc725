#pragma once

#include <QString>
#include <initializer_list>

#include "db/variant.h"

// printf-like formatting: "%s", "%d", "%g", "%f", "%x", indexed "%0:s", width and precision
// ("%5.2f", "%-10s"), "%%". A directive that does not fit its argument raises.
QString Format(const QString& AFormat, std::initializer_list<Variant> AArgs);
QString Format(const QString& AFormat, const QList<Variant>& AArgs);
