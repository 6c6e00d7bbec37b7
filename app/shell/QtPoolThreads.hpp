#pragma once

namespace pixmoor {

// Qt draws large areas and converts large images on the threads of its global
// pool, and waits for ever for work given to a thread it could not start (as
// happens once the address space is nearly used up). The pool's threads are
// started once, at start-up, and kept for the program's life, so that later
// drawing never needs a new thread. Waits at most a few seconds for them.
void keepQtPoolThreads();

} // namespace pixmoor
