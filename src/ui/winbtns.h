#pragma once

#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QToolBar;
class QToolButton;
class QWidget;

// Kind of a tool button: the owning window finds, enables and hides its commands by kind.
enum TBtnType {
  btAdd,
  btEdit,
  btDel,
  btReopen,
  btClose,
  btSave,
  btSaveAs,
  btFilter,
  btExecute,
  btNew,
  btOther
};

// Kind of a bottom button.
enum TButtonType { btNone, btOk, btCancel, btClear };
enum TButtonAlign { baLeft, baRight };

using TNotifyEvent = std::function<void()>;

class TWinToolBar;

// One command of a tool bar: an action (with its text button) tagged with its kind.
class TWinToolBtn {
 public:
  explicit TWinToolBtn(TWinToolBar* AWinToolBar);

  bool Enabled() const;
  // Ignored while AlwaysDisable is set.
  void SetEnabled(bool AValue);
  bool Visible() const;
  void SetVisible(bool AValue);

  QAction* Btn;
  TBtnType BtnType = btOther;
  // Once set, Enabled can no longer be changed.
  bool AlwaysDisable = false;
};

// A row of text buttons along the top of a grid or tree.
class TWinToolBar {
 public:
  TWinToolBar(QObject* AOwner, QWidget* AParent);
  ~TWinToolBar();
  TWinToolBar(const TWinToolBar&) = delete;
  TWinToolBar& operator=(const TWinToolBar&) = delete;

  TWinToolBtn* AddBtn(TBtnType ABtnType, const QString& ACapt, TNotifyEvent AOnClick);
  // The first button of that kind in the order added, or none.
  TWinToolBtn* GetByBtnType(TBtnType ABtnType) const;
  int Count() const { return static_cast<int>(FBtns.size()); }
  TWinToolBtn* Items(int AIndex) const { return FBtns.at(AIndex).get(); }

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool AValue);
  int Height() const;

  QPointer<QToolBar> ToolBar;

 private:
  std::vector<std::unique_ptr<TWinToolBtn>> FBtns;
  bool FEnabled = true;
};

// A command's tooltip: its caption and, when it has one, its key ("Добавить (Ins)").
QString CommandToolTip(const QAction& AAction);

// The object name of a tool button's action ("btAdd", ...), by which tests and windows find it.
QString BtnTypeName(TBtnType ABtnType);

// A push button of a bottom row. An OK or Cancel button closes its dialog with its modal
// result only after its handler returned normally: a failing handler (or the silent abort)
// keeps the dialog open and the error goes on to the error hook.
class TWinBotBtn : public QPushButton {
  Q_OBJECT
 public:
  TWinBotBtn(const QString& ACaption, QWidget* AParent);

  TButtonType ButtonType = btNone;
  TButtonAlign ButtonAlign = baLeft;
  int Pos = 0;
  TNotifyEvent OnClick;

 private:
  void Click();
};

// The row of push buttons at the bottom of a dialog: a 41-pixel panel aligned to the bottom of
// its parent, buttons 72 x 25 at steps of 80 pixels from either edge.
class TWinBotBtns : public QFrame {
  Q_OBJECT
 public:
  // The buttons belong to the panel, the panel to AParent (the owner's form).
  TWinBotBtns(QObject* AOwner, QWidget* AParent);

  TWinBotBtn* AddButton(const QString& ACaption, TNotifyEvent AOnClick, int APos,
                        TButtonAlign AButtonAlign, TButtonType AButtonType);
  // "ОК" left of "Отмена", both at the right edge.
  void AddOkCancel(TNotifyEvent AOkNotifyEvent, TNotifyEvent ACancelNotifyEvent);
  TWinBotBtn* GetButton(TButtonType AButtonType) const;
  int Count() const { return static_cast<int>(FButtons.size()); }
  TWinBotBtn* Items(int AIndex) const { return FButtons.at(AIndex); }

  int Height() const { return height(); }
  void SetShowLine(bool AValue);
  bool ShowLine() const { return FShowLine; }

  QObject* Owner() const { return FOwner; }

 protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
  void paintEvent(QPaintEvent* AEvent) override;

 private:
  void PlaceButton(TWinBotBtn* AButton);
  void FollowParent();

  QPointer<QObject> FOwner;
  std::vector<TWinBotBtn*> FButtons;
  bool FShowLine = false;
};
