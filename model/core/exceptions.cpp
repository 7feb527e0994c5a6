#include "model/core/exceptions.h"

#include <boost/format.hpp>

namespace ZEPH
{
    // Out of line so that the header needs only the forward declaration of
    // boost::format: the full header costs every includer dearly.
    TypeException::TypeException(const boost::format& message) : std::runtime_error(message.str()) {}
}
