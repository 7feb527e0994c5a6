#ifndef KORVEN_SERVER_PROCESS_END_H
#define KORVEN_SERVER_PROCESS_END_H

namespace server {

// Ends the engine with the status once its replies are flushed, without
// destroying what the session and the pools hold: the system takes the
// memory back at once, where freeing it block by block takes time that
// grows with it, and a client waiting for the end would wait for that. A
// build with AddressSanitizer frees everything for its leak check: there it
// only flushes and returns the status, which the entry then returns.
int endProcess(int status);

}  // namespace server

#endif
