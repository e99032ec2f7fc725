#pragma once
// Saving and deleting fields and links: the catalogue rows, the columns, keys and triggers
// they describe and the loaded catalogue change together.

#include <QString>
#include <functional>

class TAtrDep;
class TAtrFld;
class TFld;
class TObjLink;

// Saves the field row being edited with everything its change implies. A new field: its
// column (the summing triggers of an aggregate), for a stored reference its link row and
// foreign key, its formula rows; an aggregate's sums over the existing records follow in a
// second transaction. An existing field keeps its column, type, target and sums; a text may
// only grow (its column grows in the same bracket); a new delete rule re-creates the foreign
// key. APostRow writes the FLD row (a card passes its panel's Post); by default AAtr.Post().
// DB->ObjList changes only after the commit.
void PostFld(TAtrFld& AAtr, const std::function<void()>& APostRow = {});

// Deletes field AFld with its summing triggers and its column (a virtual field has none of
// its own), and for a reference its link; the catalogue's cascades take the rows that name it.
// The caller has asked "Удалить запись?" after CheckDeleteFld.
void DeleteFld(TFld* AFld);
// "Системное поле удалить нельзя." for a system field outside developer mode.
void CheckDeleteFld(const TFld* AFld);

// Saves the link row being edited: a new link gets the child's reference field, its column
// and the foreign key; an existing one changes its foreign key when the delete rule changed.
// The child-deleting trigger follows the flag only when the flag really changed.
void PostDep(TAtrDep& AAtr, const std::function<void()>& APostRow = {});

// Deletes link ALink: the child's reference column and field row (the link row goes with it).
void DeleteDep(TObjLink* ALink);
// "Системную связь удалить нельзя." for a system link outside developer mode.
void CheckDeleteDep(const TObjLink* ALink);

// The statement that gives aggregate column AField of ATable (key APKField) the current sums
// of ASumField over the rows of AChildTable whose AChildField names the record.
QString RefreshAgrFldText(const QString& ATable, const QString& AField, const QString& ASumField,
                          const QString& AChildTable, const QString& AChildField,
                          const QString& APKField);
