#include "globals_shared.h"

int run_display_matrix = 0;
