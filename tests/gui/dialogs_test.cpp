/*
 * Tests the message dialogs, form centring, the error hook and debug messages against a real,
 * shown main window. MainWindowTest shows a QMainWindow and registers it through SetMainWindow for
 * the test's length, so dialogs opened without a control have a window to belong to. Each test
 * queues checks and button presses on a ModalScript before the call that opens the modal box. Each
 * queued answer inspects the box and closes it, so the call under test returns with the pressed
 * button's result.
 */
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <stdexcept>

#include "db/errors.h"
#include "db/uihooks.h"
#include "guitest.h"
#include "ui/application.h"
#include "ui/dialogs.h"

namespace {

// A stand-in for the main window, registered as the window dialogs belong to.
class MainWindowTest : public GuiTest {
 protected:
  // The window must be exposed before it is registered, because later checks centre dialogs over
  // its real on-screen geometry.
  void SetUp() override {
    Main.setGeometry(60, 50, 500, 380);
    Main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main));
    SetMainWindow(&Main);
  }
  // The registration is cleared before the base teardown so that nothing after this test is left
  // pointing at Main, a member destroyed with the fixture.
  void TearDown() override {
    SetMainWindow(nullptr);
    GuiTest::TearDown();
  }

  QMainWindow Main;
};

// The texts are sorted so the comparison does not depend on the order in which the box lays out
// its buttons.
QStringList ButtonTexts(const QMessageBox& ABox) {
  QStringList texts;
  for (QAbstractButton* b : ABox.buttons()) texts << b->text();
  texts.sort();
  return texts;
}

// Uses the primary screen's available geometry, which leaves out the space that panels reserve, as
// the area a form must stay inside.
QRect WorkArea() {
  return QGuiApplication::primaryScreen()->availableGeometry();
}

}  // namespace

using MsgDlgPosTest = MainWindowTest;

// Each case gives the dialog type and button set, the button the script presses, and the title,
// icon, button count and result code it expects.
TEST_F(MsgDlgPosTest, QuestionsAndErrorsReturnThePressedButton) {
  struct Case {
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    QMessageBox::StandardButton Press;
    QString Title;
    QMessageBox::Icon Icon;
    int ButtonCount;
    int Result;
  };
  const Case cases[] = {
      {TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No, QMessageBox::Yes,
       "Подтверждение", QMessageBox::Question, 2, mrYes},
      {TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No, QMessageBox::No,
       "Подтверждение", QMessageBox::Question, 2, mrNo},
      {TMsgDlgType::Error, TMsgDlgBtn::OK, QMessageBox::Ok, "Ошибка", QMessageBox::Critical, 1,
       mrOk},
      {TMsgDlgType::Warning, TMsgDlgBtn::OK | TMsgDlgBtn::Cancel, QMessageBox::Cancel,
       "Предупреждение", QMessageBox::Warning, 2, mrCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title.toStdString() + " " + std::to_string(c.Result));
    // The script is created inside the loop, so each case gets a fresh one holding exactly its own
    // box.
    ModalScript script;
    script.Then(Box(c.Title, "Удалить запись?", c.Press, [&](QMessageBox& ABox) {
      EXPECT_EQ(ABox.icon(), c.Icon);
      EXPECT_EQ(ABox.buttons().size(), c.ButtonCount);
      // A plain-text format means the message is shown as written and never read as markup.
      EXPECT_EQ(ABox.textFormat(), Qt::PlainText);
    }));
    EXPECT_EQ(MsgDlgPos("Удалить запись?", c.Type, c.Buttons, nullptr), c.Result);
  }
  // Fixes the numeric value of mrYes, so callers comparing against the raw number keep working.
  EXPECT_EQ(mrYes, 6);
}

TEST_F(MsgDlgPosTest, YesAndNoReadInRussian) {
  ModalScript script;
  script.Then(Box("Подтверждение", "Отменить изменения?", QMessageBox::No, [](QMessageBox& ABox) {
    // The ampersands are the buttons' keyboard mnemonics, and the list is sorted as ButtonTexts
    // returns it.
    EXPECT_EQ(ButtonTexts(ABox), QStringList({"&Да", "&Нет"}));
  }));
  MsgDlgPos("Отменить изменения?", TMsgDlgType::Confirmation, TMsgDlgBtn::Yes | TMsgDlgBtn::No,
            nullptr);
}

// The message is shorter than the title, so the box must widen itself to at least the width a
// title bar needs for that title.
TEST_F(MsgDlgPosTest, AShortQuestionIsWideEnoughForItsWholeTitle) {
  for (const auto& [type, title] : {std::pair{TMsgDlgType::Confirmation, "Подтверждение"},
                                    std::pair{TMsgDlgType::Error, "Ошибка"}}) {
    ModalScript script;
    script.Then(Box(title, "Удалить запись?", QMessageBox::Ok, [&](QMessageBox& ABox) {
      EXPECT_GE(ABox.width(), TitleBarWidth(QString::fromUtf8(title)));
      // The buttons still sit at the right, under the text.
      for (QAbstractButton* b : ABox.buttons())
        EXPECT_LE(b->geometry().right(), ABox.width()) << b->text().toStdString();
    }));
    MsgDlgPos("Удалить запись?", type, TMsgDlgBtn::OK, nullptr);
  }
  // A title bar's font is larger and bold, with an icon and buttons beside the text.
  EXPECT_GT(TitleBarWidth("Подтверждение"),
            QFontMetrics(QApplication::font()).horizontalAdvance("Подтверждение") + 100);
}

// Escape closes the box without pressing any button, and the result must then be the No code.
TEST_F(MsgDlgPosTest, ClosingWithoutAButtonCountsAsTheEscapeButton) {
  ModalScript script;
  script.Then([](QDialog& ADialog) { QTest::keyClick(&ADialog, Qt::Key_Escape); });
  EXPECT_EQ(MsgDlgPos("Удалить группу?", TMsgDlgType::Confirmation,
                      TMsgDlgBtn::Yes | TMsgDlgBtn::No, nullptr),
            mrNo);
}

// The first box is given a control and must centre over it. The second has none, so it must take
// Main as its parent and centre over that.
TEST_F(MsgDlgPosTest, PlacedOverItsControlOrOverTheMainWindow) {
  auto* button = new QPushButton(QStringLiteral("Удалить"), &Main);
  button->setGeometry(20, 300, 90, 30);
  button->show();
  ModalScript script;
  script.Then(Box("Ошибка", "над кнопкой", QMessageBox::Ok,
                  [&](QMessageBox& ABox) { ExpectCentredOver(ABox, *button); }));
  script.Then(Box("Ошибка", "без элемента", QMessageBox::Ok, [&](QMessageBox& ABox) {
    EXPECT_EQ(ABox.parentWidget(), &Main);
    ExpectCentredOver(ABox, Main);
  }));
  MsgDlgPos("над кнопкой", TMsgDlgType::Error, TMsgDlgBtn::OK, button);
  MsgDlgPos("без элемента", TMsgDlgType::Error, TMsgDlgBtn::OK, nullptr);
}

// Places a 200x100 form over a 40x20 control whose host window has its top-left corner at
// the given offset from the work area's top-left corner (negative offsets from its right or
// bottom edge).
TEST(CenterFormOnControl, KeepsTheFormInsideTheWorkArea) {
  const QRect area = WorkArea();
  struct Case {
    const char* Name;
    int X, Y;       // where the control's window goes
    int FormWidth;  // the form is FormWidth x 100
    int Left, Top;  // expected form position; INT_MIN: centred over the control
  };
  // A sentinel that no real coordinate in these cases reaches, meaning "expect the centred
  // position".
  constexpr int kCentred = INT_MIN;
  // Right edge: centred, the form's left would be area.left()+width−120, leaving 80 pixels
  // outside, so it is pulled back to area.left()+width−200. Too wide: the form's right edge still
  // meets the area's, and its left falls 60 pixels before area.left().
  const Case cases[] = {
      {"middle", area.width() / 2, area.height() / 2, 200, kCentred, kCentred},
      {"right edge", area.width() - 40, 200, 200, area.right() + 1 - 200, kCentred},
      {"bottom edge", 200, area.height() - 20, 200, kCentred, area.bottom() + 1 - 100},
      {"top-left corner", 0, 0, 200, area.left(), area.top()},
      {"wider than the work area", 100, 200, area.width() + 60,
       area.left() + area.width() - (area.width() + 60), kCentred},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The host is frameless and exactly the control's size, so the control's global origin is the
    // host's placed corner.
    QWidget host(nullptr, Qt::FramelessWindowHint);
    host.setGeometry(area.left() + c.X, area.top() + c.Y, 40, 20);
    QWidget control(&host);
    control.setGeometry(0, 0, 40, 20);
    host.show();
    // mapToGlobal only gives the placed position once the window is actually shown.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QWidget form(nullptr, Qt::Dialog);
    form.resize(c.FormWidth, 100);

    CenterFormOnControl(&control, &form);

    const QPoint p = control.mapToGlobal(QPoint(0, 0));
    // The control's centre minus half the form. With the control at (960, 520) and a 200-wide
    // form, the left is 960+20−100 = 880 and the top is 520+10−50 = 480.
    const int centredLeft = p.x() + 20 - c.FormWidth / 2;
    const int centredTop = p.y() + 10 - 50;
    EXPECT_EQ(form.x(), c.Left == kCentred ? centredLeft : c.Left);
    EXPECT_EQ(form.y(), c.Top == kCentred ? centredTop : c.Top);
  }
}

TEST(CenterFormOnControl, WithoutControlLeavesTheFormToItsParent) {
  QMainWindow owner;
  owner.setGeometry(100, 100, 400, 300);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
  QDialog form(&owner);
  form.resize(120, 60);
  // The form is first put at 0,0, so ending up centred over the owner shows it was not left where
  // it stood.
  form.move(0, 0);
  CenterFormOnControl(nullptr, &form);
  form.show();
  ExpectCentredOver(form, owner);
}

using ErrorHookTest = MainWindowTest;

namespace {

// An object whose event handler runs the test's code.
class Receiver : public QObject {
 public:
  // Must be set before any QEvent::User reaches the object, since event calls it unchecked.
  std::function<void()> OnEvent;

 protected:
  // Only user events run the test's code and count as handled; every other event goes to the base
  // class.
  bool event(QEvent* AEvent) override {
    if (AEvent->type() != QEvent::User) return QObject::event(AEvent);
    OnEvent();
    return true;
  }
};

}  // namespace

// Errors of handlers reach the error hook: those of signal handlers through Guarded, those
// escaping an event handler through the application.
TEST_F(ErrorHookTest, ShowsEveryErrorThatReachesTheEventLoop) {
  auto* button = new QPushButton(QStringLiteral("Сохранить"), &Main);
  button->setGeometry(380, 40, 100, 30);
  button->show();
  std::function<void()> handler;
  QObject::connect(button, &QPushButton::clicked, Guarded([&] { handler(); }));
  Receiver receiver;
  receiver.OnEvent = [&] { handler(); };
  const auto click = [&] { QTest::mouseClick(button, Qt::LeftButton); };
  const auto postEvent = [&] {
    // Posting and then sending at once delivers the event inside this call, so anything it throws
    // escapes while this block's script is still alive.
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&receiver, QEvent::User);
  };

  // The same three cases run once through a click on the button and once through an event.
  for (const auto& deliver : {std::function<void()>(click), std::function<void()>(postEvent)}) {
    {
      SCOPED_TRACE("inner errors, over the control");
      ModalScript script;
      // The expected text lists the messages outermost first, joined by CRLF. Only the outermost
      // raise names the button, and that is the control the box centres over.
      script.Then(ErrorBox("Запись не сохранена.\r\nНет доступа.\r\nТаблица заблокирована.",
                           [&](QMessageBox& ABox) { ExpectCentredOver(ABox, *button); }));
      handler = [&] {
        try {
          try {
            RaiseExceptionPos(QStringLiteral("Таблица заблокирована."));
          } catch (...) {
            RaiseExceptionPos(QStringLiteral("Нет доступа."));
          }
        } catch (...) {
          RaiseExceptionPos(QStringLiteral("Запись не сохранена."), button);
        }
      };
      deliver();
    }
    {
      SCOPED_TRACE("a foreign error, over the main window");
      ModalScript script;
      script.Then(
          ErrorBox("чужая ошибка", [&](QMessageBox& ABox) { ExpectCentredOver(ABox, Main); }));
      // An exception that does not come from RaiseExceptionPos is still shown, with its own text,
      // over the main window.
      handler = [] { throw std::runtime_error("чужая ошибка"); };
      deliver();
    }
    {
      SCOPED_TRACE("the silent abort");
      ModalScript script;
      // No answer is queued here, so Abort is expected to reach the hook without any box
      // appearing.
      handler = [] { Abort(); };
      deliver();
    }
  }
  // None of the errors may have closed or hidden the main window.
  EXPECT_TRUE(Main.isVisible());
}

TEST_F(ErrorHookTest, DebugMessagesShowOnlyWhenSwitchedOn) {
  ModalScript script;
  // No box is queued for this call, because debug messages are not yet switched on.
  DebMsg(QStringLiteral("не показывается"));
  // The markup-like text is expected to appear literally, since the box uses plain-text format.
  const QString statement = QStringLiteral("Запрос\r\n\r\nselect <b>1</b> from RDB$DATABASE");
  script.Then(Box("Платформа Korvalen", statement, QMessageBox::Ok, [](QMessageBox& ABox) {
    EXPECT_EQ(ABox.buttons().size(), 1);
    EXPECT_EQ(ABox.textFormat(), Qt::PlainText);
  }));
  ShowDebMsg = true;
  DebMsg(statement);
}
