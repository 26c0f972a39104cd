// Records the bench itself wrote in earlier versions, brought up to the family's layout.
#pragma once

#include <string>

namespace tpxsim {

// Earlier benches wrote a TPX830 record's inductor section as seven single values, where the
// family reads six offset-gain pairs and the reference constant. When the first record of
// `cardId` in `text` cannot be read by the family and has exactly that section, its six range
// lines become pairs (offset 0, the old value as gain); nothing else in `text` changes. True when
// it did so and the record now reads; any other unreadable record is left for the driver to report.
bool upgradeLegacyInductors(std::string& text, long cardId);

} // namespace tpxsim
