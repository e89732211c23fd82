/*
 * Test beeper: count starts at zero, and each beep adds one.
 */
#pragma once

#include "platform/Beeper.h"

// Counts beeps.
class FakeBeeper : public Beeper {
public:
    void beep() override { ++count; }
    int count = 0;
};
