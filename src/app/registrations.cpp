#include "app/registrations.h"

void RegisterWindowClasses() {
  // The card factory's registry (configurator cards by table) and the detail-grid factory's
  // registry (deal grids by link SId) are filled here as those windows land.
}
