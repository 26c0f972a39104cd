#include "globals_shared.h"

int selectedDMM = 0;
char DMM_resource[20] = {};
