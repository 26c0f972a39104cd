// What the resistor card calibration and its adjustment share: the entry checks, the cable
// question, the date lines, the readings and the driver's texts.
#pragma once

#include <string>

#include <fmt/printf.h>

#include "rcard/precision_resistor.h"

// printf-style formatting (the system's formats, %i included).
template <typename... Args> std::string rcard_fmt(const char* format, const Args&... args) {
    return fmt::sprintf(format, args...);
}

// The refusals both steps start with (DMM kind, instruments, module family). 0 when the step may
// go on, else 2 after the popup.
int rcard_refusal();
// The record of the card under test, or nullptr when its catalogue entry names no variant.
const PrecisionResistor* rcard_variant_record();
int rcard_variant_number();
// The module's cable assembly (the catalogue's adapter text).
const char* rcard_adapter();
// With "ask for adapter" checked: asks for the cable assembly; false when the operator said NO.
bool rcard_cable_connected();
// "\nch%i User Calibration Date ..." and "\n Factory Calibration Date ...\n" of channel c.
void rcard_write_dates(int channel);
// Takes the readings of one point (10 with an in-house DMM card, else 2); the last one counts.
// False when a read failed or gave no resistance (over range, negative, not a number); the
// reading is then R_OPEN, so that it can never pass a window. The first failed read ends the
// point: a lost connection must not cost every time-out of the burst.
bool rcard_read(double* reading);
// A reading in ohms. A DMM reports a resistance in ohms, or in kilo-ohms on its kilo-ohm ranges;
// no other factor exists. Of the two, the one that brings the reading nearer `expected` (the
// value the card took or holds); no other ratio is a unit: scaling by it would carry a shorted or
// dead channel into every window.
double rcard_in_ohms(double reading, double expected);
// Lets pending operator actions in; true once STOP was pressed.
bool rcard_stopped();
// The driver's text of a status.
std::string rcard_driver_message(int status);
