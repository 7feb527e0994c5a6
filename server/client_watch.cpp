#include "server/client_watch.h"

#include <poll.h>
#include <signal.h>
#include <sys/time.h>

#include <cerrno>

#include "verifier/checker/model_checker.h"

namespace server {

namespace {

volatile sig_atomic_t gone = 0;

// The checker whose search the timer may stop; set only while a
// StopWhenClientGoes lives, which its owner keeps shorter than the checker.
ModelChecker* volatile watched = nullptr;

struct sigaction previousAction;

constexpr suseconds_t lookEvery = 100000; // microseconds

bool lookAtOutput()
{
    if (gone)
        return true;
    pollfd output{1, 0, 0};
    int ready;
    do
        ready = ::poll(&output, 1, 0);
    while (ready < 0 && errno == EINTR);
    if (ready > 0 && (output.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
        gone = 1;
    return gone != 0;
}

// Runs on the engine's one thread, between two steps of the search. The
// stop only sets the stop flags of the checker and of its running stage,
// which the search reads at its next check; nothing is allocated.
void onTimer(int)
{
    const int savedErrno = errno;
    if (lookAtOutput())
        if (ModelChecker* checker = watched)
            checker->stop();
    errno = savedErrno;
}

void setTimer(suseconds_t interval)
{
    itimerval timer{};
    timer.it_interval.tv_usec = interval;
    timer.it_value.tv_usec = interval;
    ::setitimer(ITIMER_REAL, &timer, nullptr);
}

}  // namespace

bool clientGone()
{
    return lookAtOutput();
}

StopWhenClientGoes::StopWhenClientGoes(ModelChecker& checker)
{
    watched = &checker;
    struct sigaction action{};
    action.sa_handler = onTimer;
    // System calls the search makes (its log files) go on after the timer.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGALRM, &action, &previousAction);
    setTimer(lookEvery);
}

StopWhenClientGoes::~StopWhenClientGoes()
{
    setTimer(0);
    ::sigaction(SIGALRM, &previousAction, nullptr);
    watched = nullptr;
}

}  // namespace server
