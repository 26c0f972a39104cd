// The further functions of the TPXNN cards: the one guard they share and what each needs of the
// card. There are no type gates as on family A: a function whose group a type lacks (no counter,
// AC figures, temperature inputs, DC voltage source or capacitance on a TPX810; the AC voltage and
// current sources and inductance only on the TPX830) or whose group is not selected is refused with
// -23 "Wrong Function selected".
#pragma once

namespace tpx {

enum class Needs {
    Session,     // any initialised slot
    Counter,     // above type 810, AC volts or AC current selected
    CounterCard, // above type 810 (the counter's range and the totalizer)
    AcFigures,   // above type 810
    Temperature, // above type 810 (thermocouple input, cold junction)
    Rtd,         // an RTD range selected
    Above810,    // the DC voltage source, its mode, capacitance averaging
    Type830,     // the AC voltage and DC current sources, AC capacitance level, inductance frequency
    Inductance,  // the inductance group selected
    AcCaps,      // the AC-method capacitance group selected
};

// -10 for a slot that is not initialised, -23 when the card or the selection lacks the function.
int furtherGuard(int nDmm, Needs needs);

} // namespace tpx
