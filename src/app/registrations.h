#pragma once

// Fills the window registries of ui with the classes of the folders above it. The program calls
// it once at start-up; tests that build windows as the program does call it too.
void RegisterWindowClasses();
