#pragma once

#include <QPointer>
#include <memory>

#include "db/codetypes.h"
#include "db/variant.h"

class QCheckBox;
class QLabel;
class QMenu;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TCtrlTree;
class TFld;
class TWinCard;
class TWinCtrlTree;
class TWinToolBar;

// The card designer: the card's control tree on the left, the live card on the right; the
// tree's popup menu and the arrow buttons edit the definition and the live controls together.
class TWinCardConf {
 public:
  TWinCardConf(QWidget* AOwner, QWidget* AParent);
  ~TWinCardConf();
  TWinCardConf(const TWinCardConf&) = delete;
  TWinCardConf& operator=(const TWinCardConf&) = delete;

  Variant CardId() const { return FCardId; }
  // Loads card AValue (none for null); unsaved work is asked about first (AskSave).
  void SetCardId(const Variant& AValue);
  // Edits not yet saved.
  bool Modified() const { return FModified; }
  // With unsaved work asks "Сохранить изменения?": Да saves, Нет drops the work. A failed save
  // raises and keeps the work.
  void AskSave();

  // Rebuilds PM for the focused node.
  void CreatePM();
  void SaveClick();
  // The tree node showing AWinCtrlTree; none when it is not listed.
  QTreeWidgetItem* NodeOf(const TWinCtrlTree* AWinCtrlTree) const;
  void Focus(QTreeWidgetItem* ANode);

  QPointer<QWidget> Owner;
  QPointer<QWidget> Parent;
  QWidget* Panel = nullptr;
  QWidget* LeftPanel = nullptr;
  QWidget* ParamParel = nullptr;
  QWidget* ClientPanel = nullptr;
  QTreeWidget* vt = nullptr;
  std::unique_ptr<TWinToolBar> WinToolBar;
  QToolButton* btLeft = nullptr;
  QToolButton* btRigth = nullptr;
  QToolButton* btTop = nullptr;
  QToolButton* btBottom = nullptr;
  QToolButton* btWidthUp = nullptr;
  QToolButton* btWidthDown = nullptr;
  QToolButton* btHeightUp = nullptr;
  QToolButton* btHeightDown = nullptr;
  QToolButton* btLabelLeft = nullptr;
  QToolButton* btLabelRigth = nullptr;
  QCheckBox* cbROAdd = nullptr;
  QCheckBox* cbROEdt = nullptr;
  std::unique_ptr<TWinCard> WinCard;
  QMenu* PM = nullptr;
  TWinCtrlTree* FocusedData = nullptr;

 private:
  QToolButton* ArrowButton(int ALeft, int ATop, int AImage, const char* AName);
  QTreeWidgetItem* AddNode(QTreeWidgetItem* AParentNode, TCtrlTree* ANode);
  QString NodeText(const TWinCtrlTree* AWinCtrlTree) const;
  void vtFocusChanged();
  void UpdateSaveBtn();
  void UpdateButtons();
  void MoveClick(QToolButton* ASender);
  void ROCheckClick(QCheckBox* ASender);
  void AddFieldMenu();
  void AddGroup();
  void AddRename(const QString& ACapt, const QString& APrompt);
  void AddDelete(const QString& ACapt);
  void AddPrompted(TCtrlType AType, const QString& APrompt);
  void AddField(TFld* AFld);
  void AddControl(std::unique_ptr<TCtrlTree> ANode);
  void DeleteControl();

  Variant FCardId = Variant::Null();
  QPointer<QWidget> FPanel;
  bool FModified = false;
};
