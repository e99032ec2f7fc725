/*
 * Implements the card widgets that need more than one Qt widget. TDateBox pairs a check box with a
 * date edit and uses the sentinel kNoDate, shown as blank text, as the empty date. FUpdating stops
 * each widget's signal from acting while the other widget, or SetValue, is changing it, so Changed
 * fires once for each user action. SetValue fires Changed only when the value really changes.
 * TCheckBx keeps clicks off the grayed state unless AllowGrayed is set, and SetGrey swaps a
 * control's base colour for the application's button colour.
 */
#include "ui/cardwidgets.h"

#include <QApplication>
#include <QDateEdit>
#include <QLocale>
#include <QScopedValueRollback>

namespace {

// The date shown as empty text.
const QDate kNoDate(1800, 1, 1);

// The locale's short date with a four-digit year.
QString DateFormat() {
  QString format = QLocale().dateFormat(QLocale::ShortFormat);
  // A two-digit year is widened: for example "dd.MM.yy" becomes "dd.MM.yyyy", and a format that
  // already has "yyyy" is left as it is.
  if (!format.contains(QLatin1String("yyyy")))
    format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  return format;
}

}  // namespace

TDateBox::TDateBox(QWidget* AParent) : QWidget(AParent) {
  Check = new QCheckBox(this);
  Check->setObjectName(QStringLiteral("Check"));
  Date = new QDateEdit(this);
  Date->setObjectName(QStringLiteral("Date"));
  Date->setDisplayFormat(DateFormat());
  Date->setCalendarPopup(true);
  // The minimum equals the sentinel, and QDateEdit shows the special value text at its minimum, so
  // the empty date appears as a blank rather than as 01.01.1800.
  Date->setMinimumDate(kNoDate);
  Date->setSpecialValueText(QStringLiteral(" "));
  Date->setDate(kNoDate);
  setFocusProxy(Date);
  resize(104, 21);
  connect(Check, &QCheckBox::toggled, this, &TDateBox::CheckToggled);
  connect(Date, &QDateEdit::dateChanged, this, &TDateBox::DateChanged);
}

void TDateBox::resizeEvent(QResizeEvent*) {
  // The check box keeps its natural size and is centred vertically; the date edit takes the rest
  // of the width after a 2-pixel gap.
  const int box = Check->sizeHint().width();
  Check->setGeometry(0, (height() - Check->sizeHint().height()) / 2, box,
                     Check->sizeHint().height());
  Date->setGeometry(box + 2, 0, width() - box - 2, height());
}

Variant TDateBox::Value() const {
  // Both an unchecked box and the sentinel date read as null, so a checked box whose date is still
  // the sentinel is empty too.
  if (!Check->isChecked() || Date->date() == kNoDate) return Variant::Null();
  return Date->date();
}

void TDateBox::SetValue(const Variant& AValue) {
  // Converted first: a value that is no date raises with the box as it was and still listening.
  const QDate date = AValue.isNull() ? kNoDate : AValue.toDate();
  // The value is taken before the widgets change and compared afterwards, because their own
  // signals are muted by FUpdating and cannot report the change.
  const Variant old = Value();
  {
    const QScopedValueRollback<bool> updating(FUpdating, true);
    Check->setChecked(!AValue.isNull());
    Date->setDate(date);
  }
  if (Value() != old) emit Changed();
}

void TDateBox::CheckToggled(bool AChecked) {
  if (FUpdating) return;
  FUpdating = true;
  // Checking an empty box shows today, and unchecking resets the edit to the sentinel so the date
  // reads blank again.
  if (AChecked && Date->date() == kNoDate) Date->setDate(QDate::currentDate());
  if (!AChecked) Date->setDate(kNoDate);
  FUpdating = false;
  emit Changed();
}

void TDateBox::DateChanged() {
  if (FUpdating) return;
  // Picking a real date checks the box. The flag keeps CheckToggled from emitting, so the user's
  // edit gives a single Changed.
  if (Date->date() != kNoDate && !Check->isChecked()) {
    FUpdating = true;
    Check->setChecked(true);
    FUpdating = false;
  }
  emit Changed();
}

void TCheckBx::nextCheckState() {
  if (AllowGrayed) {
    QCheckBox::nextCheckState();
    return;
  }
  // Without AllowGrayed a click only switches between checked and unchecked; a box that shows
  // grayed because of a null value goes to checked.
  setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void SetGrey(QWidget* AControl, bool AGrey) {
  QPalette palette = AControl->palette();
  const QPalette& app = QApplication::palette();
  // All three colour groups are set so that the colour holds whether the window is active,
  // inactive or disabled. Both colours come from the application palette, not from the control's
  // own palette.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
    palette.setColor(group, QPalette::Base,
                     AGrey ? app.color(group, QPalette::Button) : app.color(group, QPalette::Base));
  AControl->setPalette(palette);
}
