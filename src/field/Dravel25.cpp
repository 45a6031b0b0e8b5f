/*
 * Keeps the older map's commands and widens the live read to 24 registers.
 */
#include "Dravel25.h"

Dravel25::Dravel25(int address) : Dravel15(address)
{
    SetRead(4, 0, 24);
}
