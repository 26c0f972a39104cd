// The TVX8xx family description, installed into the core when the library loads.
#include "tvx_family.h"
#include "tvx_codes.h"

#include <array>

namespace tvx {

namespace {

// Five entries, each pairing a hex code with the decimal number its digits repeat, e.g. 0x0860
// with 860.
constexpr std::array<tolcore::TypeCode, 5> kTypes{
    {{0x0840, 840}, {0x0850, 850}, {0x0860, 860}, {0x0870, 870}, {0x0880, 880}}};
constexpr std::array<std::uint8_t, 2> kEcho{0x55, 0xAA};
// The first two bytes are the same as kEcho's, followed by 0x7F.
constexpr std::array<std::uint8_t, 3> kPing{0x55, 0xAA, 0x7F};

// Runs once, only through tvxFamily's function-local static, so every caller sees the same
// description.
tolcore::Family makeFamily() {
    tolcore::Family f{};
    f.name = "tolvex";
    // Read at run time when makeFamily runs, which is the first call of tvxFamily, during static
    // initialization through the installer below.
    f.vendorId = tolcore::configuredVendorId();
    f.deviceId = kDeviceId;
    f.slotCount = kMaxDmms;
    f.types = kTypes;
    // Uses the same status as codes.hwError, kErrHardware.
    f.unknownType = kErrHardware;
    f.minDriverVersion = 521;
    f.templateType = 860;
    f.templateAperture = 6;
    f.templateConfig = 0xCA0A90;
    f.templateDivisor = 2;
    f.lineControl = 7;
    f.startupConfig = 0x480990;
    f.startupCounterRange = 4;
    f.fastChannelType = 880;
    f.triggerRoutingType = 860;
    f.times = {2000, false, 5800, 13, 1000, 1000, 6};
    f.handshake = {kEcho, kEcho, kPing, false, {}};
    f.codes.uninitialized = kErrUninitialized;
    f.codes.scratchFail = kErrReadWrite;
    f.codes.timeout = kErrTimeout;
    f.codes.guardFail = kErrGuardCrossing;
    f.codes.mcuFail = kErrMcu;
    f.codes.ioError = kErrIO;
    f.codes.leaveFastFail = kErrMcuComm;
    f.codes.hwError = kErrHardware;
    f.codes.fastFail = kErrFastGuard;
    f.codes.echoMismatch = kErrFastChannel;
    f.codes.noCard = kErrPciOpen;
    f.codes.openFail = kErrPciItems;
    f.codes.paramError = kParamError;
    f.codes.notAvailable = kNotAvailable;
    f.codes.settingRefused = kSettingRefused;
    f.silentPingIsMcuFail = true;
    f.reportsRefusedSettings = true;
    return f;
}

// The family goes into the core before anything else of the library runs.
[[maybe_unused]] const bool installed = (tolcore::installFamily(tvxFamily()), true);

} // namespace

// The function-local static is built on the first call, so code in other translation units can
// call this during their own static initialization without depending on initialization order.
const tolcore::Family& tvxFamily() {
    static const tolcore::Family family = makeFamily();
    return family;
}

} // namespace tvx
