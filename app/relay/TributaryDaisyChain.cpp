/*
 * Runs the long and quick tributary daisy chain checks of a relay module and prints their summary.
 * For each two-channel group, it fills tributary[1..5] with path names and, for each sub-unit, a
 * channel and an expected resistance built from contact counts and TribR_offset. The switch
 * workers then close those channels and judge each measured path against getLimits windows.
 * Verdicts are stored per sub-unit and channel in tributary[test].verdict and per group in
 * groupVerdict; display_TributaryDaisyChain later folds them into tributary[0]. start must set
 * TribR_offset before any nominal is computed.
 */
#include "relay/TributaryDaisyChain.h"

#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "exec/fault_map.h"
#include "exec/step_registry.h"
#include "relay/display_matrix.h"
#include "relay/operator_verdict.h"
#include "relay/relay_classify.h"
#include "relay/relay_common.h"
#include "relay/selectAorB.h"

namespace {

constexpr double kOpen = R_OPEN_LIMIT;
// Marks a quick-test step whose value is never judged; only the sub-unit 5 nominal is.
constexpr double kNotMeasured = -1.0;
constexpr double kContact = 0.15; // one relay contact or track segment
constexpr double kDataContact = 0.12;
const char* const kDashes = "- - - - - - - - - - - - - - - - - - - -\n";
const char* const kUnderscores = "_____________________________________________\n";
const char* const kStepLabels[TRIB_SUBS + 1] = {"", "#39\n", "#40\n", "#41\n", "#42\n", "#43\n"};

// The resistance of two paths in parallel; for example, parallel(100, 100) = 50.
double parallel(double a, double b) {
    return 1 / (1 / b + 1 / a);
}

// km435() changes both the offset and the nominals that the last group's long tests expect.
bool km435() {
    return std::strcmp(relay_module_entry().code, "KM-435-1") == 0;
}

// The nominal values of one channel group (ch = its first channel).
struct Nominals {
    double I, T, L, A2, B2, A3, B3, P3, D;
};

// Example with MAX_X 8, offset 5 and ch 1: I = 48*0.15+66+68+5 = 146.2, T = 3.6+100+5 = 108.6, A2
// = (7*6+12)*0.15+68+5 = 81.1, B2 = 34*0.15+166+5 = 176.1. The terms in MAX_X - ch grow smaller
// for later groups.
Nominals nominals(int ch) {
    const double off = TribR_offset;
    // Channels pair into groups: ch 1 and 2 form group 1, ch 3 and 4 form group 2.
    const int g = (ch + 1) / 2;
    Nominals n{};
    n.I = 6 * MAX_X * kContact + 66 + 68 + off;
    n.T = 24 * kContact + 100 + off;
    n.L = 28 * kContact + 100 + off;
    n.A2 = ((MAX_X - ch) * 6 + 12) * kContact + 68 + off;
    n.B2 = (12 * g + 22) * kContact + 66 + 100 + off;
    n.A3 = ((MAX_X - (ch + 1)) * 6 + 22) * kContact + 68 + off;
    n.B3 = 18 * kContact + 66 + 100 + off;
    n.P3 = parallel(n.B3, n.A3);
    n.D = 4 * MAX_X * kDataContact + 66 + 68 + off;
    return n;
}

bool valid_test_group(int test, int group) {
    // Record 0 holds the combined results and is never run, so valid tests start at 1.
    return test >= 1 && test < TRIB_TESTS && group >= 1 && group <= MAX_X / 2 && group <= TRIB_GROUPS;
}

template <std::size_t N> void set_name(char (&target)[N], const std::string& text) {
    // Text longer than the field is cut, and the field is always terminated.
    std::strncpy(target, text.c_str(), N - 1);
    target[N - 1] = '\0';
}

const char* relay_name(int sub, int channel) {
    if (sub < 1 || sub > TRIB_SUBS || channel < 1 || channel > TRIB_CHANNELS) return "";
    return tributary[0].relayName[sub][channel];
}

// steps[0..4] map to sub-units 1..5; each entry is a channel and the nominal expected after
// closing it.
void set_steps(int test, const std::array<std::pair<int, double>, 5>& steps) {
    for (int s = 1; s <= TRIB_SUBS; ++s)
        tributary[test].step[s] = {steps[s - 1].first, steps[s - 1].second};
}

// Records a verdict of test `test`, group g; true when the step must end (FAIL with Stop on
// FAIL).
bool record(int test, int g, int verdict, int* res) {
    // A group FAIL is sticky: once the verdict is 0 it stays 0, while a non-FAIL verdict turns any
    // other value into 1.
    int& group = tributary[test].groupVerdict[g];
    if (verdict == RES_FAIL) {
        group = 0;
        *res = RES_FAIL;
        return relay_stop_on_fail();
    }
    if (group != 0) group = 1;
    return false;
}

void set_verdict(int test, int sub, int channel, int verdict) {
    if (sub < 1 || sub > TRIB_SUBS || channel < 1 || channel > TRIB_CHANNELS) return;
    // The check covers every record, including tributary[0], so a path counts as fresh only when
    // no test and no earlier combined summary holds a verdict for it.
    bool fresh = true; // no verdict on this path since Initialize
    for (const auto& record : tributary)
        fresh = fresh && record.verdict[sub][channel] == -1;
    tributary[test].verdict[sub][channel] = verdict;
    relay_note_path_verdict(sub, channel, fresh);
    fault_map_changed();
}

// A path judged by its nominal (open or within 5 %).
int judge_nominal(double nominal, const std::string& text, const char* label, bool operatorVerdict = false) {
    double expected = 0, low = 0, high = 0;
    int mode = 0, closed = 0;
    // getLimits derives the expected value, the limits and the mode from the nominal; its closed
    // flag chooses between the two verdict kinds.
    getLimits(nominal, &expected, &low, &high, &mode, &closed);
    relay_set_switchstr2(text);
    const short kind = closed ? VERDICT_IR : VERDICT_GT;
    if (operatorVerdict) return relay_operator_verdict(kind, mode, expected, low, high, text, label);
    return relay_verdict(kind, mode, expected, low, high, text, label);
}

// Entry check of both steps; 1 when the test may run.
int enter() {
    if (!relay_initialized()) return RES_ABORT;
    if (!isTRIBUTARY) {
        relay_error_call("TRIBUTARY DAISY CHAIN");
        return RES_ABORT;
    }
    // The adapter choice is offered only when asking for it is enabled; abort or cancel there ends
    // the step with that result.
    if (relay_ask_for_adapter()) {
        const int adapter = selectAorB(0, 0);
        if (adapter == RES_ABORT || adapter == RES_CANCEL) return adapter;
    }
    // The nominal values hold for the module the catalogue names, in whole channel groups.
    if (!relay_channels_match()) return RES_ABORT;
    // Groups take the channels two at a time, and the tributary arrays hold at most TRIB_CHANNELS,
    // so MAX_X must be even, at least 2 and within that size.
    if (MAX_X < 2 || MAX_X % 2 != 0 || MAX_X > TRIB_CHANNELS) {
        relay_error_call("TRIBUTARY DAISY CHAIN");
        return RES_ABORT;
    }
    return RES_PASS;
}

void start(const std::string& title) {
    begin_border(title);
    relay_set_switchstr1(title);
    // The offset is set here, before idle_check makes the first call to nominals.
    TribR_offset = km435() ? 2.5 : 5.0;
    qvsw_status = sw_reset(qvsw_handle);
}

// After each test of a group: relays open, events in, the separator. true when STOP was pressed.
bool between_tests(const char* separator) {
    // Opens every relay, so the next test starts with no path left closed.
    qvsw_status = sw_reset(qvsw_handle);
    const bool stop = relay_stop_requested();
    ReturnMessage(separator);
    return stop;
}

// The three long tests of channel group g (first channel ch).
void fill_long_tests(int ch) {
    const int g = (ch + 1) / 2;
    // The last group (ch + 1 == MAX_X) expects other nominals in tests 1 and 3, and those change
    // again with km435().
    const bool last = ch + 1 == MAX_X, km = km435();
    const Nominals n = nominals(ch);
    set_name(tributary[1].name[g], relay_fmt("RXsel_%i - TXsel_%i", ch, ch + 1));
    // Sub-units 1 to 3 close ch, ch + 1 and ch, and each is expected open, except sub-unit 3 in
    // the last group without km435. Sub-unit 4 expects T. Sub-unit 5 has channel 0, so the worker
    // skips it.
    set_steps(1,
              {{{ch, kOpen}, {ch + 1, kOpen}, {ch, last && !km ? n.T : kOpen}, {ch + 1, n.T}, {0, kOpen}}});
    set_name(tributary[2].name[g], relay_fmt("RXsel_%i - loopback_%i - TXsel_%i", ch, ch + 1, ch));
    set_steps(2, {{{ch, kOpen}, {ch, kOpen}, {ch, n.A2}, {ch, parallel(n.B2, n.A2)}, {ch + 1, n.L}}});
    set_name(tributary[3].name[g], relay_fmt("RXsel_%i - loopback_%i - TXsel_%i", ch + 1, ch, ch + 1));
    set_steps(3, {{{ch + 1, n.I},
                   {ch + 1, last && !km ? n.P3 : kOpen},
                   {ch + 1, last ? (km ? n.A3 : n.P3) : n.A3},
                   {ch + 1, n.P3},
                   {ch, n.L}}});
}

void fill_quick_tests(int ch) {
    const int g = (ch + 1) / 2;
    const double L = nominals(ch).L;
    set_name(tributary[4].name[g], relay_fmt("RXsel_%i - TXsel_%i", ch, ch));
    // Sub-units 1 to 4 still close their channels, but the quick worker judges only sub-unit 5,
    // the loopback L through the partner channel.
    set_steps(
        4, {{{ch, kNotMeasured}, {ch, kNotMeasured}, {ch, kNotMeasured}, {ch, kNotMeasured}, {ch + 1, L}}});
    set_name(tributary[5].name[g], relay_fmt("RXsel_%i - TXsel_%i", ch + 1, ch + 1));
    set_steps(5, {{{ch + 1, kNotMeasured},
                   {ch + 1, kNotMeasured},
                   {ch + 1, kNotMeasured},
                   {ch + 1, kNotMeasured},
                   {ch, L}}});
}

// The idle check of both tests; -1 cancel, 0 FAIL that ends the test, else 1.
int idle_check(const char* label, int* res) {
    // The idle nominal does not depend on the group, so group 1's value serves for the whole
    // module.
    const int v = judge_nominal(nominals(1).I, "idle state", label);
    if (v == RES_CANCEL) return RES_CANCEL;
    if (v == RES_FAIL) {
        *res = RES_FAIL;
        if (relay_stop_on_fail()) return RES_FAIL;
    }
    return RES_PASS;
}

// The data in/out test: sub-unit 1 and 2 channels closed one after the other.
int data_in_out_test(int* res) {
    const double D = nominals(1).D;
    for (int g = 1; g <= MAX_X / 2; ++g)
        set_name(tributary[6].name[g], "DIN - DOUT");
    // Sub-unit 1's channel is still closed when sub-unit 2 closes the same channel. Sub-unit 2 is
    // expected to show D only on even channels or on the last one; with MAX_X 8 that means ch 2,
    // 4, 6 and 8.
    for (int ch = 1; ch <= MAX_X; ++ch) {
        const int g = (ch + 1) / 2;
        const struct {
            int sub;
            const char* format;
            const char* label;
            double nominal;
        } steps[] = {
            {1, "TTEST#6:DIN - DOUT Sub-Unit1, close ch%i", "#46\n", kOpen},
            {2, "TTEST#6:DIN - DOUT Sub-Unit2, close ch%i", "#47\n", ch % 2 == 0 || ch == MAX_X ? D : kOpen},
        };
        for (const auto& s : steps) {
            qvsw_status = sw_setChannelState(qvsw_handle, s.sub, ch, 1);
            const int v = judge_nominal(s.nominal, relay_fmt(s.format, ch), s.label);
            if (v == RES_CANCEL) return RES_CANCEL;
            set_verdict(6, s.sub, ch, v);
            if (record(6, g, v, res)) return RES_FAIL;
        }
        // STOP ends the loop but still returns PASS, so the caller writes the closing border and
        // returns res.
        if (relay_stop_requested()) break;
    }
    return RES_PASS;
}

using GroupTest = int (*)(int, int);

// One test of one group, with what follows it; 0 when the step must end with FAIL, -1 cancel,
// 2 STOP, 1 go on.
int run_group_test(GroupTest worker, int test, int g, const char* separator, int* res) {
    const int r = worker(test, g);
    if (r == RES_CANCEL) return RES_CANCEL;
    if (r == RES_FAIL) {
        *res = RES_FAIL;
        if (relay_stop_on_fail()) return RES_FAIL;
    }
    // A STOP seen during the reset maps to RES_ABORT; the relays are open in either case.
    return between_tests(separator) ? RES_ABORT : RES_PASS;
}

int run_groups(bool quick, int* res) {
    for (int ch = 1; ch < MAX_X; ch += 2) {
        const int g = (ch + 1) / 2;
        if (ch == 1) ReturnMessage(kUnderscores);
        ReturnMessage(
            relay_fmt(quick ? "QUICK TESTS on ChGroup%i:ch%i-%i\n\n" : "TESTS on ChGroup%i:ch%i-%i\n\n", g,
                      ch, ch + 1));
        quick ? fill_quick_tests(ch) : fill_long_tests(ch);
        // The long test runs tests 1 to 3 per group, the quick test runs tests 4 and 5. The last
        // test of a group prints the underscores, the others print the dashes.
        const int first = quick ? 4 : 1, count = quick ? 2 : 3;
        for (int i = 0; i < count; ++i) {
            const int r =
                run_group_test(quick ? TributaryDaisyChainSwitchQuickTest : TributaryDaisyChainSwitch,
                               first + i, g, i + 1 == count ? kUnderscores : kDashes, res);
            if (r == RES_CANCEL || r == RES_FAIL) return r;
            if (r == RES_ABORT) return RES_ABORT; // STOP: the test ends as it stands
        }
    }
    return RES_PASS;
}

// Both test-list steps: the idle check, the tests of every channel group and, in the quick
// test, the data in/out test.
int run_daisy_chain(bool quick) {
    if (int e = enter(); e != RES_PASS) return e;
    const std::string title =
        relay_fmt(quick ? "SCAN %s QUICK " : "SCAN %s LONG ", relay_module_entry().kind);
    start(title);
    int res = RES_PASS;
    // A FAIL in the idle check is kept in res and ends the run only when Stop on FAIL is set.
    int r = idle_check(quick ? "#44\n" : "#38\n", &res);
    if (r == RES_PASS) r = run_groups(quick, &res);
    if (quick && r == RES_PASS) {
        qvsw_status = sw_reset(qvsw_handle);
        r = data_in_out_test(&res);
    }
    // Cancel, or a FAIL with Stop on FAIL, returns without the closing border. STOP (RES_ABORT)
    // still reaches the border and returns res, but skips the data in/out test.
    if (r == RES_CANCEL || r == RES_FAIL) return r;
    if (quick) qvsw_status = sw_reset(qvsw_handle);
    end_border(title);
    return res;
}

} // namespace

int TributaryDaisyChain() {
    return run_daisy_chain(false);
}

int TributaryDaisyChainQuickTest() {
    return run_daisy_chain(true);
}

int TributaryDaisyChainSwitch(int test, int g) {
    if (!valid_test_group(test, g)) return RES_ABORT;
    TributaryRecord& t = tributary[test];
    int res = RES_PASS;
    for (int s = 1; s <= TRIB_SUBS; ++s) {
        const int c = t.step[s].channel;
        // A channel of 0 or beyond MAX_X skips that sub-unit, as with sub-unit 5 of test 1.
        if (c < 1 || c > MAX_X) continue;
        const std::string text =
            relay_fmt("TTEST#%i: %s\nclose sub%i-CH%i Relay(s) %s", test, t.name[g], s, c, relay_name(s, c));
        // Relays are not opened between sub-units, so each judgement sees the path built by this
        // closure and all earlier ones.
        qvsw_status = sw_setChannelState(qvsw_handle, s, c, 1);
        // The last step of a path takes the operator's word at the hand held DMM.
        const int v = judge_nominal(t.step[s].nominal, text, kStepLabels[s], s == TRIB_SUBS);
        if (v == RES_CANCEL) return RES_CANCEL;
        set_verdict(test, s, c, v);
        // Without Stop on FAIL, the later sub-units still run and res stays FAIL.
        if (record(test, g, v, &res)) return RES_FAIL;
    }
    return res;
}

int TributaryDaisyChainSwitchQuickTest(int test, int g) {
    if (!valid_test_group(test, g)) return RES_ABORT;
    TributaryRecord& t = tributary[test];
    const std::string text =
        relay_fmt("TTEST#%i: %s Relay(s) %s", test, t.name[g], relay_name(1, t.step[1].channel));
    // Every sub-unit closes its channel first; a single judgement then covers the whole path
    // against the sub-unit 5 nominal.
    for (int s = 1; s <= TRIB_SUBS; ++s)
        if (t.step[s].channel >= 1 && t.step[s].channel <= MAX_X)
            qvsw_status = sw_setChannelState(qvsw_handle, s, t.step[s].channel, 1);
    const int v = judge_nominal(t.step[TRIB_SUBS].nominal, text, "#45\n");
    if (v == RES_CANCEL) return RES_CANCEL;
    // The single verdict is written to each sub-unit's path; set_verdict ignores steps whose
    // channel is out of range.
    for (int s = 1; s <= TRIB_SUBS; ++s)
        set_verdict(test, s, t.step[s].channel, v);
    int res = RES_PASS;
    // Its stop result is not used here; run_group_test asks about Stop on FAIL again when it sees
    // the returned FAIL.
    record(test, g, v, &res);
    return res;
}

REGISTER_STEP(TributaryDaisyChain);
REGISTER_STEP(TributaryDaisyChainQuickTest);

namespace {

// Mark of one relay in the summary: untested, PASS, FAIL.
const char* mark(int verdict) {
    return verdict == 1 ? "_" : verdict == 0 ? "*" : " ";
}

int display_channels() {
    // Clamped to 0..TRIB_CHANNELS, so printing never reads past the verdict arrays.
    return MAX_X < 0 ? 0 : MAX_X > TRIB_CHANNELS ? TRIB_CHANNELS : MAX_X;
}

void print_fault_paths() {
    bool heading = false;
    const int channels = display_channels();
    for (int g = 1; g <= channels / 2; ++g)
        for (int t = 1; t < TRIB_TESTS; ++t) {
            const TributaryRecord& r = tributary[t];
            // Only groups whose verdict is 0, a FAIL, are listed; the heading is printed once,
            // before the first of them.
            if (r.groupVerdict[g] != 0) continue;
            if (!heading) StdioPrint("\nTRIBUTARY DAISY CHAIN MODULE FAULT PATH RESULT");
            heading = true;
            StdioPrint(relay_fmt("\n\nFAULT PATH chGroup:%i, %s", g, r.name[g]));
            for (int ch = 1; ch <= channels; ++ch) {
                bool failed = false;
                // A channel is listed when any of its five sub-unit paths failed in this test.
                for (int s = 1; s <= TRIB_SUBS; ++s)
                    failed = failed || r.verdict[s][ch] == 0;
                if (!failed) continue;
                StdioPrint(relay_fmt("\nch%2i   Sub%i:%-22s Sub%i:%-22s Sub%i:%-22s Sub%i:%-22s Sub%i:%-22s",
                                     ch, 1, relay_name(1, ch), 2, relay_name(2, ch), 3, relay_name(3, ch), 4,
                                     relay_name(4, ch), 5, relay_name(5, ch)));
            }
        }
}

void combine_results() {
    auto& all = tributary[0].verdict;
    for (int t = 1; t < TRIB_TESTS; ++t)
        for (int s = 1; s <= TRIB_SUBS; ++s)
            for (int ch = 1; ch <= TRIB_CHANNELS; ++ch) {
                const int v = tributary[t].verdict[s][ch];
                // FAIL wins over PASS. An untested -1 leaves the combined value as it was, so
                // earlier contents of tributary[0] carry over.
                if (v == 0) all[s][ch] = 0;
                if (v == 1 && all[s][ch] != 0) all[s][ch] = 1;
            }
}

void print_summary() {
    std::string out = "\n\n\nSUMMARY TRIBUTARY TESTS (TTESTS)   _=PASS  *=FAIL  SPACE=UNTESTED";
    for (int t = 0; t < TRIB_TESTS; ++t) {
        // Record 0 is printed first, after combine_results has filled it.
        out += t == 0 ? std::string("\n\nALL TESTS (combined results of test1 to test6)")
                      : relay_fmt("\n\ntributary tests %i", t);
        for (int s = 1; s <= TRIB_SUBS; ++s) {
            out += relay_fmt("\nsub%i ", s);
            for (int ch = 1; ch <= display_channels(); ++ch)
                out += relay_fmt(" ch%2i:%s  ", ch, mark(tributary[t].verdict[s][ch]));
        }
    }
    StdioPrint(out);
}

} // namespace

void display_TributaryDaisyChain() {
    // The order matters: the fault paths read the per-test records, and the summary needs the
    // combined record built just before it.
    print_fault_paths();
    combine_results();
    print_summary();
}
