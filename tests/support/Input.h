// Keyboard input for tests, injected with XTest as a user types it, and the waits for a
// window to take input.
#ifndef QUILLBY_TESTS_INPUT_H
#define QUILLBY_TESTS_INPUT_H

#include <vector>

#include "XClient.h"

// Presses and lets go the key that gives this keysym (X's name, as in "a", "question",
// "Left"), holding shift first when the keysym is on the key's shifted level; false when no
// key of the keyboard gives it.
bool TypeKeysym(const XClient& client, const char* keysym);
// Presses (down true) or lets go the key that gives the keysym at its first level.
bool PressKeysym(const XClient& client, const char* keysym, bool down);

// Puts each keysym on a key of the server's keyboard that has none, and makes the test's
// connection read the new mapping; other clients learn of it as the server tells them.
void BindSpareKeys(const XClient& client, const std::vector<const char*>& names);
// Makes the connection read the keyboard's mapping afresh, as a MappingNotify would.
void ReadKeyboardMapping(Display* reader);

// Puts the pointer in the middle of the window and waits until keys reach it: a window
// manager gives it the keyboard, and without one the keyboard follows the pointer.
bool WaitForKeyboard(const XClient& client, Window window, int timeoutMs = 5000);

// Waits for the window of this title to be shown and to listen for the events of the mask
// (input sent before then is lost); 0 after the timeout.
Window WaitForListeningWindow(const XClient& client, const std::string& title, long mask);

#endif
