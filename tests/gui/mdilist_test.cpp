/*
 * Tests of TMDIList on a real, shown QMdiArea. Show with a kind and an object either creates a
 * subwindow or brings back the one already listed for that kind, restoring it from minimized and
 * making it active. The list forgets a window once the user closes it, and closes its remaining
 * windows when it is destroyed. A kind one past mtST is refused with an ExceptionPos and adds
 * nothing. Each test builds its own list on the fixture's area.
 */
#include <QMdiArea>
#include <QPointer>
#include <QTest>

#include "app/mdilist.h"
#include "db/errors.h"
#include "guitest.h"

namespace {

class MDIListTest : public GuiTest {
 protected:
  void SetUp() override {
    Area.resize(600, 400);
    Area.show();
    // The visibility and active-subwindow checks only mean something once the area is on screen,
    // so the test fails here if the area is never exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Area));
  }

  // Closes the window as the user does: it releases itself on the next turn of the loop.
  static void CloseByUser(TMDI* AWindow) {
    // QPointer turns null when the window is deleted, so the wait below can tell when the deferred
    // deletion has actually run.
    QPointer<TMDI> w(AWindow);
    ASSERT_TRUE(w->close());
    // The lambda captures w by reference, so each poll sees the pointer cleared by the deletion.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }));
  }

  QMdiArea Area;
};

}  // namespace

TEST_F(MDIListTest, ShowReusesTheWindowOfAKind) {
  TMDIList list(&Area);
  TMDI* first = list.Show(mtNone, nullptr);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->MDIType, mtNone);
  EXPECT_EQ(first->Obj, nullptr);
  EXPECT_EQ(Area.subWindowList().size(), 1);

  // Another window comes to the front; asking again brings the first one back.
  auto* other = new QMdiSubWindow;
  // This subwindow is not in the list. It only takes the front so the next Show has to bring the
  // listed window back.
  Area.addSubWindow(other);
  other->show();
  Area.setActiveSubWindow(other);
  EXPECT_EQ(list.Show(mtNone, nullptr), first);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(Area.activeSubWindow(), first);

  // A minimized window is shown again, not left as an icon.
  first->showMinimized();
  Area.setActiveSubWindow(other);
  EXPECT_EQ(list.Show(mtNone, nullptr), first);
  EXPECT_FALSE(first->isMinimized());
  EXPECT_EQ(Area.activeSubWindow(), first);
}

TEST_F(MDIListTest, ForgetsAWindowTheUserClosed) {
  TMDIList list(&Area);
  QPointer<TMDI> first = list.Show(mtNone, nullptr);
  CloseByUser(first);
  EXPECT_EQ(list.Count(), 0);

  QPointer<TMDI> second = list.Show(mtNone, nullptr);
  ASSERT_FALSE(second.isNull());
  EXPECT_TRUE(second->isVisible());
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(Area.subWindowList().size(), 1);
}

TEST_F(MDIListTest, ReleasingTheListClosesItsWindows) {
  auto list = std::make_unique<TMDIList>(&Area);
  QPointer<TMDI> w = list->Show(mtNone, nullptr);
  // w is checked right after reset, with no event processing, so destroying the list must delete
  // its windows at once rather than post their deletion.
  list.reset();
  EXPECT_TRUE(w.isNull());
  EXPECT_TRUE(Area.subWindowList().isEmpty());
}

TEST_F(MDIListTest, AnUnknownKindIsRefused) {
  TMDIList list(&Area);
  try {
    // A value one past mtST is cast into TMDIType so Show meets a kind it has no case for. The
    // checks after the catch require the refusal to come before any window is added.
    list.Show(static_cast<TMDIType>(mtST + 1), nullptr);
    FAIL() << "no error";
  } catch (const ExceptionPos& e) {
    EXPECT_EQ(e.Message(), "Неизвестный тип MDI-окна.");
  }
  EXPECT_EQ(list.Count(), 0);
  EXPECT_TRUE(Area.subWindowList().isEmpty());
}
