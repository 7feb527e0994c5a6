#ifndef KORVEN_SERVER_CLIENT_WATCH_H
#define KORVEN_SERVER_CLIENT_WATCH_H

// Whether anybody can still read the replies. A client that dies leaves
// the read end of standard output closed; the engine then has nobody to
// answer, and a long search would go on computing for nobody. Standard
// input is not looked at: it may still hold the rest of a script.

class ModelChecker;

namespace server {

// True once the read end of standard output was found closed (or standard
// output is not open at all); stays true from then on. Looks without
// blocking and without writing.
bool clientGone();

// While it lives, looks at standard output a few times a second and, once
// the client is gone, asks the model checker to stop the running search.
// At most one exists at a time.
class StopWhenClientGoes
{
public:
    explicit StopWhenClientGoes(ModelChecker& checker);
    ~StopWhenClientGoes();
    StopWhenClientGoes(const StopWhenClientGoes&) = delete;
    StopWhenClientGoes& operator=(const StopWhenClientGoes&) = delete;
};

}  // namespace server

#endif
