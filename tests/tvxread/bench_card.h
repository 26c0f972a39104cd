// A TVX8xx card model on the virtual bus with the driver opened on it, for the reading tests and
// benchmarks: the calibration file, DMMInit and the card's A/D.
#pragma once

#include "adc.h"
#include "counting_card.h"
#include "tvx_card.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <qvclock/clock.h>
#include <qvpci/virtual_bus.h>
#include <string>
#include <tolvex/tolvex.h>
#include <tolvex/tolvex_measure.h>
#include <unistd.h>

namespace tvxread_test {

// A calibration record of the card: unit gains and no offsets, the 330 V range's gain as given,
// dated far ahead so that it has not expired.
inline std::string calRecord(int id, int type, double vdc4Gain = 1.0) {
    auto lines = [](const char* line, int n) {
        std::string t;
        for (int i = 0; i < n; ++i)
            t += line;
        return t;
    };
    std::string t =
        "card_id " + std::to_string(id) + " type " + std::to_string(type) + " calibration_date 12/31/2099\n";
    t += "ad\n1.00000 42.0  1.0\n";
    t += "vdc\n" + lines("0.0 1.0\n", 4) + "0.0 " + std::to_string(vdc4Gain) + "\n";
    t += "vac\n0.0\n0.0 1.0 1\n0.0 1.0 2\n0.0 1.0 3\n0.0 1.0 4\n0.0 1.0 5\n";
    t += "idc\n" + lines("0 1.0\n", 8) + "iac\n" + lines("0 1.0\n", 4);
    t += "2w-ohm\n" + lines("0 1.0\n", 8) + "4w-ohm\n" + lines("0 1.0\n", 7);
    if (type >= 860) t += "counter\n1.0\n";
    if (type > 860) {
        t += "temp\n0.13\ncaps\n" + lines("1.0\n", 8) + "dac\n" + lines("0 1.0\n", 2);
        t += "pktopk\n" + lines("0 1.0\n", 4) + "vdc_source\n0 1.0\n";
    }
    if (type == 880) {
        t += "vac_source\n0 1.0\n0 1.0\ndci_source\n-0.5\n0.941\n0.942\n0.943\n0.944\n0.945\n";
        t += "inductors\n1.0001\n1.0002\n1.0003\n1.0004\n1.0005\n1.0006\n100.001\n";
    }
    return t;
}

struct CardSetup {
    int type = 880;
    std::uint32_t hwWord = 0x0004;
    double vdc4Gain = 1.0;
    bool deadFastChannel = false;
    double selfTestInput = 0.0; // what the internal self-test input shows (2.4 full scale)
};

// Builds the card, writes its calibration file and runs DMMInit on DMM 0.
class BenchCard {
public:
    explicit BenchCard(const CardSetup& setup = {}) {
        qvclock::UseVirtualTime(true);
        qvpci::UseVirtualBus(true);
        qvpci::ClearVirtualBus();
        tvxsim::TvxCardConfig config;
        config.type = setup.type;
        config.hwWord = setup.hwWord;
        card = std::make_shared<tvxsim::TvxCard>(config);
        card->faults.deadFastChannel = setup.deadFastChannel;
        tvxsim::AdcCalibration cal;
        cal.vdcGain[4] = setup.vdc4Gain;
        adc().setCalibration(cal);
        adc().setSelfTestInput(setup.selfTestInput);
        counter = std::make_shared<tvxsim::CountingCard>(card);
        qvpci::AttachVirtualCard(counter);
        calFile = std::filesystem::temp_directory_path() /
                  ("tvxread_" + std::to_string(::getpid()) + "_" + std::to_string(setup.type) + ".dat");
        if (FILE* f = std::fopen(calFile.c_str(), "w")) {
            const std::string record = calRecord(config.cardId, setup.type, setup.vdc4Gain) + "\n";
            std::fputs(record.c_str(), f);
            std::fclose(f);
        }
        initStatus = DMMInit(0, calFile.c_str());
    }
    ~BenchCard() {
        DMMTerminate(0);
        qvpci::ClearVirtualBus();
        std::filesystem::remove(calFile);
    }
    BenchCard(const BenchCard&) = delete;
    BenchCard& operator=(const BenchCard&) = delete;

    tvxsim::Adc& adc() { return tvxsim::adcOf(*card); }
    std::size_t bytesSent() const { return card->bytesToMcu(); }

    std::shared_ptr<tvxsim::TvxCard> card;
    std::shared_ptr<tvxsim::CountingCard> counter;
    std::filesystem::path calFile;
    int initStatus = 0;
};

} // namespace tvxread_test
