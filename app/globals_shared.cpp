#include "globals_shared.h"

int selectedDMM = 0;
char DMM_resource[20] = {};
int run_display_matrix = 0;
