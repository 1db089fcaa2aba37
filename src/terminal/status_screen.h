// The sysop's status screen on the local console during a remote run.
#pragma once

namespace kx {

// True when the status screen is drawn: in a remote run, and when the caller's line is a telnet
// socket, only while standard output is a terminal. Without it no sysop watches the console.
bool StatusScreenShown();
// Clears the local screen and draws the frame of the status screen. Remote runs only.
void DrawSysopScreen();
// Updates the time left, the last-play date, the activity and, when given, the alarm. Either
// text may be null. Does nothing in a local run.
void ShowActivity(const char* activity, const char* alarm);
// Updates the time left and the last-play date alone, leaving the activity and the generator be.
void ShowCallerFields();
// Shows the line of the sysop's keys under the status screen (his F1).
void ShowSysopKeys();
// Shows the caller's character set (such as "UTF-8") after his port on the status screen, where
// the box leaves room for it.
void ShowLineCharset(const char* charset);

}  // namespace kx
