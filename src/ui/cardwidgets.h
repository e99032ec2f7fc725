#pragma once
// Widgets of card controls that Qt has no single widget for.

#include <QCheckBox>
#include <QWidget>

#include "db/variant.h"

class QDateEdit;

// A date that can be empty: a check box and a date edit; unchecked means null. Checking the
// box of an empty date shows today, changing the date checks the box.
class TDateBox : public QWidget {
  Q_OBJECT
 public:
  explicit TDateBox(QWidget* AParent);

  // The shown date (date part only), or null when unchecked.
  Variant Value() const;
  void SetValue(const Variant& AValue);

  QCheckBox* Check;
  QDateEdit* Date;

 signals:
  void Changed();

 protected:
  void resizeEvent(QResizeEvent* AEvent) override;

 private:
  void CheckToggled(bool AChecked);
  void DateChanged();
  bool FUpdating = false;
};

// A three-state check box whose grayed state (null) the user reaches only when AllowGrayed is
// set; a null value still shows grayed.
class TCheckBx : public QCheckBox {
  Q_OBJECT
 public:
  using QCheckBox::QCheckBox;
  bool AllowGrayed = false;

 protected:
  void nextCheckState() override;
};

// Gives a control the grey background of a read-only control, or the white one of an editable.
void SetGrey(QWidget* AControl, bool AGrey);
