/* The switch-module driver interface: every relay, identification, resistor-card and
 * calibration-store operation the program needs of a PXI switch module.
 *
 * C ABI. Every function returns a status: 0 = success, otherwise one of the QVSW_ERR_ codes
 * below (qvsw_error_message gives its text). Handle 0 is the program's simulation mode: every
 * operation accepts it, does nothing and returns 0 (out values are set to 0 or empty text).
 *
 * The module behind a handle is served by a backend. With the environment variable
 * QVRLX_BENCH set (a bench file path, or "demo") the backend is the virtual bench
 * (libqvbench.so, loaded from beside this library); without it no module is present. */
#ifndef QVSW_QVSW_H
#define QVSW_QVSW_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Buffer sizes the caller provides (characters including the terminator). */
enum {
    QVSW_CARD_ID_LEN = 100,   /* qvsw_getCardId */
    QVSW_MESSAGE_LEN = 256,   /* qvsw_error_message */
    QVSW_RESOURCE_LEN = 64,   /* qvsw_getResourceName; longer names are never listed */
    QVSW_MAKER_FIELD_LEN = 21 /* the maker field of the identification text, comma included */
};

/* Status codes (32-bit, negative as ints). */
#define QVSW_SUCCESS 0
#define QVSW_ERR_NO_DRIVER ((int)0xBFFC0801)     /* no backend / no bench loaded */
#define QVSW_ERR_BAD_HANDLE ((int)0xBFFC0802)    /* handle not open */
#define QVSW_ERR_NO_RESOURCE ((int)0xBFFC0803)   /* no module at this resource */
#define QVSW_ERR_BAD_SUBUNIT ((int)0xBFFC0804)   /* sub-unit number out of range */
#define QVSW_ERR_BAD_ROW ((int)0xBFFC0805)       /* row out of range */
#define QVSW_ERR_BAD_COLUMN ((int)0xBFFC0806)    /* column out of range */
#define QVSW_ERR_BAD_CHANNEL ((int)0xBFFC0807)   /* channel out of range */
#define QVSW_ERR_BAD_STATE ((int)0xBFFC0808)     /* state not 0 or 1 */
#define QVSW_ERR_NULL_POINTER ((int)0xBFFC0809)  /* an out argument is NULL */
#define QVSW_ERR_WRONG_TYPE ((int)0xBFFC080A)    /* operation not supported by this sub-unit */
#define QVSW_ERR_BAD_ATTRIBUTE ((int)0xBFFC080B) /* unknown attribute code */
#define QVSW_ERR_BAD_SEGMENT ((int)0xBFFC080C)   /* segment (daughter card) out of range */
#define QVSW_ERR_BAD_SWITCH ((int)0xBFFC080D)    /* switch number out of range */
#define QVSW_ERR_BAD_FUNCTION ((int)0xBFFC080E)  /* switch function not supported */
#define QVSW_ERR_BAD_ACTION ((int)0xBFFC080F)    /* switch action not supported */
#define QVSW_ERR_BAD_STORE ((int)0xBFFC0810)     /* calibration store not 0 (user) or 1 (factory) */
#define QVSW_ERR_BAD_OFFSET ((int)0xBFFC0811)    /* calibration offset/count outside the store */
#define QVSW_ERR_BAD_CAL_POINT ((int)0xBFFC0812) /* calibration point index past the last one */
#define QVSW_ERR_BUSY ((int)0xBFFC0813)          /* module already open in another session */
#define QVSW_ERR_SESSIONS ((int)0xBFFC0814)      /* too many open sessions */
#define QVSW_ERR_BENCH ((int)0xBFFC0815)         /* the bench file could not be loaded */
#define QVSW_ERR_BAD_MODE ((int)0xBFFC0816)      /* resistor mode not supported */
#define QVSW_ERR_BAD_INDEX ((int)0xBFFC0817)     /* resource index out of range */
#define QVSW_ERR_RES_VALUE ((int)0xBFFC0824)     /* resistance value cannot be set on this card */

/* Sub-unit type codes returned by qvsw_getSubInfo. */
#define QVSW_TYPE_UNCOMMITTED 1
#define QVSW_TYPE_MUX 2
#define QVSW_TYPE_MUX_MULTI 3
#define QVSW_TYPE_MATRIX 4
#define QVSW_TYPE_RF_MATRIX 5
#define QVSW_TYPE_DIGITAL 6
#define QVSW_TYPE_RESISTOR 7

/* qvsw_getSubAttribute codes. */
#define QVSW_ATTR_DAUGHTER_CARDS 256

/* qvsw_operateSwitch: switch functions and actions. */
#define QVSW_SWITCH_SEGMENT_XPOINT 0 /* crosspoint (row - 1) * columns + column of a segment */
#define QVSW_SWITCH_ISOLATION 2      /* the Y isolation switch of a row of a segment */
#define QVSW_ACTION_OPEN 1
#define QVSW_ACTION_CLOSE 2
#define QVSW_ACTION_READ 3

/* Calibration stores. */
#define QVSW_STORE_USER 0
#define QVSW_STORE_FACTORY 1

/* Discovery: the resources of the modules present (names of at most QVSW_RESOURCE_LEN - 1
 * characters), in chassis order. */
int qvsw_findResources(int* count);
int qvsw_getResourceName(int index, char* name, int size);

int qvsw_init(const char* resource, int idQuery, int reset, int* handle);
int qvsw_close(int handle);
int qvsw_reset(int handle);

/* Maker field padded to 21 characters including its comma, then "model,serial,revision".
 * id must hold QVSW_CARD_ID_LEN characters. */
int qvsw_getCardId(int handle, char* id);
int qvsw_getSubCounts(int handle, int* inputSubUnits, int* outputSubUnits);
/* out: 1 = output sub-unit (the only kind present). */
int qvsw_getSubInfo(int handle, int subUnit, int out, int* type, int* rows, int* columns);
int qvsw_getSubAttribute(int handle, int subUnit, int out, int code, int* value);

int qvsw_clearCard(int handle);
int qvsw_clearSub(int handle, int subUnit);
int qvsw_setCrosspointState(int handle, int subUnit, int row, int column, int state);
int qvsw_getCrosspointState(int handle, int subUnit, int row, int column, int* state);
int qvsw_setChannelState(int handle, int subUnit, int channel, int state);
int qvsw_getChannelState(int handle, int subUnit, int channel, int* state);
/* One bit per channel (bit 0 of word 0 = channel 1), 1 = closed; pattern must hold
 * (channels + 31) / 32 words. */
int qvsw_getChannelPattern(int handle, int subUnit, uint32_t* pattern);
int qvsw_operateSwitch(int handle, int subUnit, int switchFunction, int segment, int switchNumber,
                       int subSwitch, int action, int* state);

/* Programmable resistors. mode 0 = set the value as close as the card can. */
int qvsw_resSetResistance(int handle, int subUnit, int mode, double ohms);
int qvsw_resGetResistance(int handle, int subUnit, double* ohms);
/* The channel's range and its stored accuracy (percent of value plus ohms). */
int qvsw_resGetInfo(int handle, int subUnit, double* minOhms, double* maxOhms, double* accuracyPercent,
                    double* accuracyOhms);

/* Calibration stores of a resistor sub-unit: store 0 = user, 1 = factory. */
int qvsw_readCalibrationFP(int handle, int subUnit, int store, int offset, int count, double* values);
int qvsw_writeCalibrationFP(int handle, int subUnit, int store, int offset, int count, const double* values);
int qvsw_readCalibrationDate(int handle, int subUnit, int store, int* year, int* day, int* interval);
/* Records today's date (year, day of year) with the given interval in days. */
int qvsw_writeCalibrationDate(int handle, int subUnit, int store, int interval);
/* Sets the sub-unit to its calibration point `index` (0-based); QVSW_ERR_BAD_CAL_POINT past the
 * last point. */
int qvsw_setCalibrationPoint(int handle, int subUnit, int index);

/* Text of a status; text must hold QVSW_MESSAGE_LEN characters. Always succeeds for any
 * status (unknown codes get a text naming the code). */
int qvsw_error_message(int handle, int status, char* text);

#ifdef __cplusplus
}
#endif

#endif
