#include "globals_shared.h"
