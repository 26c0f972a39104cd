// The Form C adapter's identification check: the operator unplugs the adapter from the module,
// leaving it on the DMM, and plugs it back afterwards. The bench takes the operator's answers
// to the program's questions as what the operator did.
#pragma once

namespace qvbench {

// true while the operator's last answer about the adapter says it is off the module: YES to
// "removed from the PXI module" and no YES to "plugged back" since.
bool formc_adapter_detached();

} // namespace qvbench
