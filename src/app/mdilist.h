#pragma once

#include <QObject>
#include <vector>

#include "ui/mdi.h"

class QMdiArea;
class TObj;

// The open working windows: at most one per kind and object.
class TMDIList : public QObject {
  Q_OBJECT
 public:
  explicit TMDIList(QMdiArea* AOwner);
  // Closes and releases every window still open.
  ~TMDIList() override;

  // The window of this kind for AObj (the same instance, or none for none), brought to the
  // front; a new one when there is none.
  TMDI* Show(TMDIType AMDIType, TObj* AObj);

  int Count() const { return static_cast<int>(FItems.size()); }
  TMDI* Items(int AIndex) const { return FItems.at(AIndex); }
  QMdiArea* Owner() const { return FOwner; }

 private:
  QMdiArea* FOwner;
  // Owned; a window the user closes deletes itself and leaves the list through destroyed().
  std::vector<TMDI*> FItems;
};

// The list of the logged-in session; none while nobody is logged in.
extern TMDIList* MDIList;
