#ifndef KORVEN_BASE_IMMORTAL_H
#define KORVEN_BASE_IMMORTAL_H

#include <utility>

namespace base {

// Static storage for a process-wide table that the runtime never destroys.
// The model checker empties such tables when it is released, and that may
// happen in an exit hook or in the destructor of another static, in whatever
// order the runtime runs them; a table destroyed before would be used after
// its end. What the table still holds at exit stays reachable from static
// storage, so leak checkers do not count it.
template <typename T>
class Immortal
{
public:
    template <typename... Args>
    constexpr explicit Immortal(Args&&... args) : value_(std::forward<Args>(args)...)
    {
    }
    Immortal(const Immortal&) = delete;
    Immortal& operator=(const Immortal&) = delete;
    ~Immortal() {}

    T& get() { return value_; }
    const T& get() const { return value_; }

private:
    union {
        T value_;
    };
};

} // namespace base

#endif
