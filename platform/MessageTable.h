#pragma once

#include <cstddef>
#include <cstdint>

// One entry of the built-in message catalogue: an id and its two texts (UTF-8).
struct MessageEntry {
    std::uint16_t id;
    const char *english;
    const char *japanese;
};

extern const MessageEntry kMessageTable[];
extern const std::size_t kMessageTableSize;
