#pragma once

// What the player chose as the game started, for this start alone: nothing
// chosen is the game as it was designed.
struct Choices {
    // The slowest game that the player may choose: a quarter of the speed.
    static constexpr double kSlowestSpeed = 0.25;

    // Every reel's period is its designed period divided by this: 1 is the
    // designed speed, 0.5 half of it. From kSlowestSpeed to 1.
    double speed = 1;
    // Play with one switch: each press of it presses the next control of a
    // round in turn, and the focus moves on to the control that comes next.
    bool oneSwitch = false;
};
