#pragma once

#include <vector>

class QWidget;
class TObj;

// A data window holds prepared statements and open cursors on its object's table, on the
// tables its columns and details read and on the hierarchy's table, and its layout, group
// tree and detail grids point at those objects and their fields. A change that alters or
// drops one of AObjs' tables, or frees them in memory, is refused while such a window is open
// (before anything is written); the message names the window.
void CheckNoDataWindowHolds(const std::vector<const TObj*>& AObjs, QWidget* AFocus);
