#pragma once

#include "SimFarm.h"
#include "SimTcpListener.h"

#include <memory>

// One station of the simulator: its own terminals, by address, on its own listening port. Stations
// share nothing, so address 1 may be served on each of them with figures of its own.
struct SimStation
{
    std::unique_ptr<SimFarm> farm;
    std::unique_ptr<SimTcpListener> tcp; // none for a station on a serial line only
};
