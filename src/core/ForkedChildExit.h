#pragma once
// A process forked from the game (the window library shows its message boxes
// from one) shares the game's exit handlers and static objects but not its
// threads: the log's workers, ended at exit, would wait forever there for
// threads that only the game has, and the child would keep the game's locked
// files open. Once this is called, a forked child that calls exit() ends at
// once with its status instead, whatever made it exit (the display library's
// handler of a lost display, say).

namespace cvn {

// Call at start, before anything may fork, from the game's own process (the
// caller is the game from then on): exit handlers and static objects made
// before this, and the log's workers whenever they start, are never run in a
// forked child. A second call from the game does nothing.
void EndForkedChildrenAtExit();

} // namespace cvn
