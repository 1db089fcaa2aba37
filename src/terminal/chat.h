// The sysop's chat with a remote caller (his Alt-C): what each types shows on both screens, line
// by line, until he presses Alt-C again; the caller's time and idle time-out stand still meanwhile.
#pragma once

namespace kx {

// Holds the chat to its end and puts the status screen back. True when the sysop ended the
// caller's run with ESC in the middle of it (the caller must then be told and SaveAndExit).
bool ChatWithCaller();
// True while a chat is held: the sysop's keys are the chat's, not commands between waits.
bool ChatUnderWay();
// The chats held so far in this run: a wait of the caller's that a chat came into counts none
// of its ticks towards his idle time-out.
long ChatsHeld();

}  // namespace kx
