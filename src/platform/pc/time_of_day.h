#pragma once
// The machine's local time of day, for the devices whose clock is the wall's.

namespace orvane {

// Seconds since local midnight, now, with their fraction.
double local_time_of_day();

}  // namespace orvane
