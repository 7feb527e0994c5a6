#ifndef KORVEN_VERIFIER_SYSTEM_CHANNEL_H
#define KORVEN_VERIFIER_SYSTEM_CHANNEL_H

#include <cstdint>
#include <ostream>
#include <string>

// The channels of the model being compiled, numbered from 1 in the order of
// entry. One table serves the whole process: only one model is compiled and
// searched at a time, and the model checker empties it before the next.
struct Channel
{
    int32_t number;
    bool urgent;
    bool broadcast;
    std::string name;
};

// Enters a channel and answers its number (the table length after the entry).
int32_t addChannel(bool urgent, bool broadcast, const std::string& name);
void clearChannelTable();
// The table for debugging: each channel with its urgency and its position,
// counted from 0.
void printChannels(std::ostream& os);

int32_t channelCount();
// 0 exactly when no channel is urgent, so urgency tests can skip the search.
int32_t urgentChannelCount();
// The channel numbered number, 1 <= number <= channelCount().
const Channel& getChannel(int32_t number);

#endif
