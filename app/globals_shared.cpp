#include "globals_shared.h"

int selectedDMM = 0;
char DMM_resource[20] = {};
int isKORA = 0;
char KORA_type[20] = {};
int isRcard = 0;
int AorB = 0;
int run_display_matrix = 0;
