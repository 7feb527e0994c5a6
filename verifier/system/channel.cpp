/*
 * Numbers channels as they are entered, keeps a running count of the urgent ones and prints the
 * table.
 */
#include "verifier/system/channel.h"

int32_t ChannelTable::add(bool urgent, bool broadcast, const std::string& name)
{
    // Taken before the push: after two entries the next channel gets 3 and lands at index 2, where
    // get(3) finds it.
    const int32_t number = int32_t(channels_.size()) + 1;
    channels_.push_back({number, urgent, broadcast, name});
    if (urgent)
        ++urgentCount_;
    return number;
}

void ChannelTable::print(std::ostream& os) const
{
    os << "Number of channels: " << channels_.size() << "\n";
    for (std::size_t i = 0; i < channels_.size(); ++i)
        os << "  " << channels_[i].name << " (" << (channels_[i].urgent ? "true" : "false")
           << ", " << i << ")\n";
}
