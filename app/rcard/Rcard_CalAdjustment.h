// The step "Rcard_CalAdjustment": measures the calibration points of one or all channels and
// stores them in the card's user calibration store, or copies the factory store back; closes the
// instruments at the end. 1 done, 0 variant without adjustment, 2 refused, aborted or stopped.
#pragma once

int Rcard_CalAdjustment();
