// The cross build's per-module exit list: what atexit registers in a DLL or program runs when
// that module shuts down, in reverse order. Rule: each module has its own list (this file is
// linked into every one), as with the Microsoft runtime's static part.
#ifndef QUORLONGCNN_CROSS_MODULE_EXIT_H_
#define QUORLONGCNN_CROSS_MODULE_EXIT_H_

// Runs the module's static constructors and readies its exit list.
void StartModule();
// Runs the module's exit list: static destructors and atexit functions.
void FinishModule();

#endif  // QUORLONGCNN_CROSS_MODULE_EXIT_H_
