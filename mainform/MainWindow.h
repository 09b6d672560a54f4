#pragma once
// Start of the window part of the program: the UI backend, the forms in their order,
// the message loop. Returns the exit code when the main window has closed.

int runMainWindow(int& argc, char** argv);
