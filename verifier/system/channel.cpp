#include "verifier/system/channel.h"

#include <vector>

#include "base/immortal.h"

namespace {

struct ChannelTable
{
    std::vector<Channel> channels;
    int32_t urgentCount = 0;
};

constinit base::Immortal<ChannelTable> instance;

ChannelTable& table() { return instance.get(); }

} // namespace

int32_t addChannel(bool urgent, bool broadcast, const std::string& name)
{
    ChannelTable& t = table();
    const int32_t number = int32_t(t.channels.size()) + 1;
    t.channels.push_back({number, urgent, broadcast, name});
    if (urgent)
        ++t.urgentCount;
    return number;
}

void clearChannelTable()
{
    ChannelTable& t = table();
    t.channels.clear();
    t.channels.shrink_to_fit();
    t.urgentCount = 0;
}

int32_t channelCount() { return int32_t(table().channels.size()); }

int32_t urgentChannelCount() { return table().urgentCount; }

const Channel& getChannel(int32_t number) { return table().channels[std::size_t(number - 1)]; }

void printChannels(std::ostream& os)
{
    const std::vector<Channel>& channels = table().channels;
    os << "Number of channels: " << channels.size() << "\n";
    for (std::size_t i = 0; i < channels.size(); ++i)
        os << "  " << channels[i].name << " (" << (channels[i].urgent ? "true" : "false") << ", "
           << i << ")\n";
}
