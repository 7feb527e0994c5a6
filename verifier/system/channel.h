#ifndef KORVEN_VERIFIER_SYSTEM_CHANNEL_H
#define KORVEN_VERIFIER_SYSTEM_CHANNEL_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

// One channel of a system, numbered from 1 in the order of entry.
struct Channel
{
    int32_t number;
    bool urgent;
    bool broadcast;
    std::string name;
};

// The channels of one system. The compiler enters them; from then on the
// searches, the simulators and the process analysis only read them.
class ChannelTable
{
public:
    // Enters a channel and answers its number (the table length after the
    // entry).
    int32_t add(bool urgent, bool broadcast, const std::string& name);

    int32_t count() const { return int32_t(channels_.size()); }
    // 0 exactly when no channel is urgent, so urgency tests can skip the
    // search.
    int32_t urgentCount() const { return urgentCount_; }
    // The channel numbered number, 1 <= number <= count().
    const Channel& get(int32_t number) const { return channels_[std::size_t(number - 1)]; }

    // The table for debugging: each channel with its urgency and its
    // position, counted from 0.
    void print(std::ostream& os) const;

private:
    std::vector<Channel> channels_;
    int32_t urgentCount_ = 0;
};

#endif
