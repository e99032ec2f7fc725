/*
 * Provides the backup and restore commands and the start-up take-over of a restored database. Each
 * command first calls checkAdmin, then asks for a file in a non-native dialog opened in the
 * database's folder. It runs BackupDatabase or RestoreDatabase under a progress window whose
 * callback shows each engine line, then reports the result. Errors from checkAdmin or the service
 * calls travel on to the caller. TakeRestoredAtStart only shows what TakeRestoredDatabase reports.
 */
#include "app/backupcmd.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>

#include "db/backup.h"
#include "db/errors.h"
#include "db/tdb.h"
#include "ui/dialogs.h"

namespace {

const QString kFilter = QStringLiteral("Резервные копии (*.fbk);;Все файлы (*)");

void checkAdmin() {
  // DB is checked for null before it is used, so the command also raises its error when no
  // database object exists.
  if (!DB || !DB->Connected() || !DB->IsAdmin())
    RaiseExceptionPos(
        QStringLiteral("Резервное копирование и восстановление доступны только администратору."));
}

// The engine reports its work line by line; the window shows the latest while the rest of the
// program waits.
class TServiceProgressView {
 public:
  TServiceProgressView(QWidget* AParent, const QString& ACaption, const QString& AText)
      : FDialog(AParent), FText(AText) {
    FDialog.setObjectName(QStringLiteral("ServiceProgress"));
    FDialog.setWindowTitle(ACaption);
    FDialog.setCancelButton(nullptr);
    // With no cancel button and the range 0..0, the dialog is a busy indicator; minimum duration 0
    // shows it at once.
    FDialog.setRange(0, 0);
    FDialog.setMinimumDuration(0);
    FDialog.setWindowModality(Qt::ApplicationModal);
    FDialog.setFixedWidth(520);
    FDialog.setLabelText(FText + QLatin1Char('\n'));
    FDialog.show();
    // Lets the dialog paint while user input stays blocked, because the service call holds the
    // program until it returns.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }

  TServiceProgress Callback() {
    return [this](const QString& ALine) {
      ++FLines;
      // Long engine lines are cut to the dialog's fixed width minus 40 pixels, so the window keeps
      // its size.
      const QString line =
          FDialog.fontMetrics().elidedText(ALine, Qt::ElideRight, FDialog.width() - 40);
      FDialog.setLabelText(FText + QLatin1Char('\n') + line);
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
  }

 private:
  QProgressDialog FDialog;
  QString FText;
  int FLines = 0;
};

void prepare(QFileDialog& ADialog, const QString& ADatabase) {
  ADialog.setOption(QFileDialog::DontUseNativeDialog);
  ADialog.setNameFilter(kFilter);
  ADialog.setDirectory(QFileInfo(ADatabase).absolutePath());
}

}  // namespace

void BackupCommand(QWidget* AParent) {
  checkAdmin();
  const QString database = DB->DatabaseName();
  QFileDialog dialog(AParent, QStringLiteral("Резервная копия"));
  dialog.setObjectName(QStringLiteral("BackupFile"));
  prepare(dialog, database);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // Asked below, through the program's own message box.
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  dialog.setDefaultSuffix(QStringLiteral("fbk"));
  // The suggested name is the database's base name, a space and today's date in ISO form, with the
  // .fbk suffix.
  dialog.selectFile(QFileInfo(database).completeBaseName() + QLatin1Char(' ') +
                    QDate::currentDate().toString(Qt::ISODate) + QStringLiteral(".fbk"));
  // Cancel or an empty selection ends the command without a message.
  if (ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString file = dialog.selectedFiles().constFirst();
  if (QFileInfo::exists(file) &&
      MsgDlgPos(QStringLiteral("Файл %1 уже есть. Заменить его?").arg(file),
                TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No, AParent) != mrYes)
    return;
  {
    // The scope closes the progress window before the result box; if the backup throws, unwinding
    // closes it as well.
    TServiceProgressView progress(AParent, QStringLiteral("Резервная копия"),
                                  QStringLiteral("Создается резервная копия базы данных…"));
    BackupDatabase(database, file, progress.Callback());
  }
  MsgDlgPos(QStringLiteral("Резервная копия базы данных сохранена в файл %1.").arg(file),
            TMsgDlgType::Information, TMsgDlgBtn::OK, AParent);
}

void RestoreCommand(QWidget* AParent) {
  checkAdmin();
  const QString database = DB->DatabaseName();
  QFileDialog dialog(AParent, QStringLiteral("Восстановить из копии"));
  dialog.setObjectName(QStringLiteral("RestoreFile"));
  prepare(dialog, database);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (ExecModal(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString file = dialog.selectedFiles().constFirst();
  QString restored;
  {
    TServiceProgressView progress(AParent, QStringLiteral("Восстановить из копии"),
                                  QStringLiteral("База данных восстанавливается из копии…"));
    // The path of the restored file is kept for the message below.
    restored = RestoreDatabase(database, file, progress.Callback());
  }
  MsgDlgPos(QStringLiteral("База данных восстановлена из копии %1 в файл %2 и проверена. "
                           "Программа перейдет на нее при следующем запуске, а текущий файл "
                           "сохранит под именем с датой.")
                .arg(file, restored),
            TMsgDlgType::Information, TMsgDlgBtn::OK, AParent);
}

void TakeRestoredAtStart(QWidget* AParent) {
  const TRestoredTake take = TakeRestoredDatabase(DB->DatabaseName());
  // Empty text means no restored database was waiting.
  if (take.Text.isEmpty()) return;
  // Whether it was taken chooses an information or a warning box.
  MsgDlgPos(take.Text, take.Taken ? TMsgDlgType::Information : TMsgDlgType::Warning, TMsgDlgBtn::OK,
            AParent);
}
