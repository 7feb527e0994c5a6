/*
 * Renders the boost format once, as Bug's message text.
 */
#include "verifier/system/exceptions.h"

#include <boost/format.hpp>

Bug::Bug(const boost::format& message) : std::logic_error(message.str()) {}
