/*
 * Defines the process-wide state declared in shared_state.h, all of it zero or empty until the
 * Resources menu, instrument start-up and matrix configuration fill it; only defaultSUB starts at
 * 1.
 */
#include "exec/shared_state.h"

int selectedDMM = 0;
char DMM_resource[DMM_RESOURCE_MAX + 1] = "";
int nDmm = 0;
int dmm_initialized = 0;

int qvsw_handle = 0;
int qvsw_initialized = 0;
int qvsw_status = 0;
char qvsw_card_ID[QVSW_CARD_ID_LEN] = "";

char KORA_type[KORA_TYPE_LEN] = "";
char KORA_resource[KORA_RESOURCE_LEN] = "";
int MAX_X = 0, MAX_Y = 0, MAX_DC = 0, MAX_SUB = 0, defaultSUB = 1;
int isKORA = 0, isMATRIX = 0, isMUX = 0, isTRIBUTARY = 0, isRcard = 0, isDUAL = 0, is992 = 0;
int AorB = 0;

int disp_mode = 0;
int run_display_matrix = 0;
