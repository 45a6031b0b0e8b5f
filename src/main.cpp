/*
 * Program entry: passes its arguments to RunQuarvel and returns its result.
 */
#include "TQuarvelApplication.h"

int main(int argc, char **argv)
{
    return RunQuarvel(argc, argv);
}
