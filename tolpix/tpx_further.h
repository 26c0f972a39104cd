// The further functions of the TPXNN cards: the one guard they share and what each needs of the
// card. There are no type gates as on family A: a function whose group a type lacks (no counter,
// no AC figures and no temperature inputs on a TPX810) or whose group is not selected is refused
// with -23 "Wrong Function selected".
#pragma once

namespace tpx {

enum class Needs {
    Session,     // any initialised slot
    Counter,     // above type 810, AC volts or AC current selected
    CounterCard, // above type 810 (the counter's range and the totalizer)
    AcFigures,   // above type 810
    Temperature, // above type 810 (thermocouple input, cold junction)
    Rtd,         // an RTD range selected
};

// -10 for a slot that is not initialised, -23 when the card or the selection lacks the function.
int furtherGuard(int nDmm, Needs needs);

} // namespace tpx
