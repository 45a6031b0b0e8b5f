#include "TSheduler.h"
