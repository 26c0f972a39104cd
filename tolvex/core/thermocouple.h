// ITS-90 thermocouple reference functions (EMF of a temperature, reference junction at 0 degrees C)
// and their inverse, for the types B, E, J, K, N, R, S and T, from the published NIST coefficient
// tables; and the cold-junction EMF the drivers add to a thermocouple reading. Pure arithmetic,
// shared by both card families.
#pragma once

namespace tolcore {

// True for one of the eight types.
bool isThermocoupleType(int letter);

// EMF in millivolts at t degrees C; false outside the type's reference range.
bool thermocoupleEmf(int letter, double t, double& mv);
// Temperature in degrees C of an EMF in millivolts: the published inverse polynomial where one
// covers the EMF, refined against the reference function, so the result holds over the whole
// reference range (type B from 21 degrees C up, below which its EMF is not monotonic) and one
// degree beyond its ends. False outside that.
bool thermocoupleTemperature(int letter, double mv, double& t);

// Cold-junction EMF in microvolts at t degrees C (-10..60): the sum of c_i t^i, i = 0..10, with the
// reference coefficients of the type's interval that holds 0..60 degrees C (type K: the cards'
// own short set). False for a letter that is not one of the eight types.
bool coldJunctionEmf(int letter, double t, double& uv);

} // namespace tolcore
