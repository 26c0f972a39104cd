// The TPXNN family description, installed into the core when the library loads.
#include "tpx_family.h"
#include "tpx_codes.h"

#include <array>

namespace tpx {

namespace {

constexpr std::array<tolcore::TypeCode, 3> kTypes{{{0x2136, 810}, {0x2137, 820}, {0x2139, 830}}};

// The start-up echoes every byte value through the UART's loop-back and through the guard barrier.
constexpr std::array<std::uint8_t, 256> kAllBytes = [] {
    std::array<std::uint8_t, 256> a{};
    for (int i = 0; i < 256; ++i)
        a[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    return a;
}();
constexpr std::array<std::uint8_t, 4> kPing{0x55, 0xAA, 0x02, 0x01};
constexpr std::array<std::uint8_t, 2> kQuick{0x00, 0x00};

tolcore::Family makeFamily() {
    tolcore::Family f{};
    f.name = "tolpix";
    f.vendorId = tolcore::configuredVendorId();
    f.deviceId = kDeviceId;
    f.slotCount = kMaxDmms;
    f.types = kTypes;
    f.unknownType = -26;
    f.minDriverVersion = 521;
    f.templateType = 810;
    f.templateAperture = 0;
    f.templateConfig = 0x480990;
    f.templateDivisor = 2;
    f.lineControl = 7;
    f.startupConfig = 0x480990;
    f.startupCounterRange = 4;
    f.fastChannelType = 0; // no fast guard-crossing channel on this family
    f.triggerRoutingType = 0;
    f.times = {2000, true, 3000, 1000, 0, 0, 6};
    f.handshake = {kAllBytes, kAllBytes, kPing, true, kQuick};
    f.codes.uninitialized = kErrUninitialized;
    f.codes.scratchFail = kErrScratch;
    f.codes.timeout = kErrTimeout;
    f.codes.guardFail = kErrGuardCrossing;
    f.codes.mcuFail = kErrController;
    f.codes.ioError = kErrQuickCheck;
    f.codes.leaveFastFail = kErrController;
    f.codes.hwError = kErrHwInit;
    f.codes.fastFail = kErrMicrocode;
    f.codes.echoMismatch = kErrCommunication;
    f.codes.noCard = kErrPciOpen;
    f.codes.openFail = kErrPciItems;
    f.codes.paramError = kErrParameter;
    f.codes.notAvailable = kErrWrongFunction;
    f.codes.settingRefused = kErrOperation;
    f.codes.overrun = kErrOverrun;
    f.codes.framing = kErrFrame;
    f.codes.parity = kErrComm;
    f.codes.fifo = kErrFifo;
    // A reader answer with a wrong checksum was garbled on its way; an unknown condition byte is an
    // answer the controller should not give; an interrupted conversion did not complete.
    f.codes.adChecksum = kErrCommunication;
    f.codes.adCondition = kErrController;
    f.codes.adInterrupted = kErrOperation;
    return f;
}

// The family goes into the core before anything else of the library runs.
[[maybe_unused]] const bool installed = (tolcore::installFamily(tpxFamily()), true);

} // namespace

const tolcore::Family& tpxFamily() {
    static const tolcore::Family family = makeFamily();
    return family;
}

} // namespace tpx
