// The frame tests under a window manager: the display and its window manager
// start before the application connects to them, and end after it.
#include "WindowManagerDisplay.h"

#include "app/host/TarselEvents.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  const tarsel::frame::test::WindowManagerDisplay display;
  QApplication application(argc, argv);
  tarsel::host::ReserveTarselEventTypes();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
