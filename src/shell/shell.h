// SPDX-License-Identifier: GPL-3.0-or-later
// The shell as the core's host: the host record's operations it installs, the dialogs
// behind the shell's replaceable hooks, and the guard around every entry from an event
// handler into the core.
#pragma once

// Installs the shell's operations into the host record, and the real dialogs into every
// hook of the shell's record that a test has not set.
void Shell_Install_Host();

// Runs an entry into the core from an event handler: a report the core raises has shown
// its message and ends the command here, so that no exception crosses Qt. False then.
template <class F>
bool Guarded(F f) {
  try {
    f();
    return true;
  } catch (...) {
    return false;
  }
}
