// The built-in VISA: sessions over the transports of this folder.
#pragma once

#include <string>
#include <vector>

#include "visa/visa.h"

namespace qvvisa::builtin {

ViStatus open_default_rm(ViSession* rm);
ViStatus open(ViSession rm, const char* resource, ViUInt32 openTimeout, ViSession* vi);
ViStatus close(ViObject vi);
ViStatus set_attribute(ViObject vi, ViAttr attribute, ViAttrState value);
ViStatus get_attribute(ViObject vi, ViAttr attribute, void* value);
ViStatus set_buf(ViSession vi, ViUInt16 mask, ViUInt32 size);
ViStatus flush(ViSession vi, ViUInt16 mask);
ViStatus write(ViSession vi, const unsigned char* buffer, ViUInt32 count, ViUInt32* written);
ViStatus read(ViSession vi, unsigned char* buffer, ViUInt32 count, ViUInt32* got);
ViStatus status_desc(ViStatus status, char* description);

} // namespace qvvisa::builtin

namespace qvvisa {
// A resource the virtual bench answers for, turned into the one its emulator listens on: 1 and the
// live resource, 0 when there is no bench or it does not know the resource, -1 and why the bench
// cannot serve it.
int bench_alias(const std::string& resource, std::string* live);
// The resources of the bench's instruments (none when there is no bench).
std::vector<std::string> bench_resources();
} // namespace qvvisa
