// The step "Rcard_Calibration": checks every channel of a programmable resistor card against the
// DMM over the variant's points and, after a clean run, offers to renew the user calibration
// date. 1 all points passed, 0 a point failed, 2 refused, aborted or stopped.
#pragma once

int Rcard_Calibration();
