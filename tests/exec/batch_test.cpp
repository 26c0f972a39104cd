// The command line and headless batch mode: options, exit codes, popups and output.
#include <algorithm>
#include <csignal>
#include <fstream>
#include <ostream>

#include <sys/stat.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "batch_fixture.h"
#include "exec/batch_mode.h"
#include "exec/report.h"
#include "exec/ruv_sup.h"
#include "report_check.h"
#include "test_name.h"

namespace {

// A command line that must be refused, and a fragment its error message must contain.
struct BadLine {
    std::vector<std::string> args;
    const char* error;
};
// The case as gtest lists it, instead of a dump of its bytes.
void PrintTo(const BadLine& c, std::ostream* os) {
    // Each argument is followed by a space, so a case reads as the command line it stands for.
    for (const auto& a : c.args)
        *os << a << ' ';
}

class BadCommandLine : public ::testing::TestWithParam<BadLine> {};

// Fails on a line that parses, and on a refusal whose message lacks the fragment; find allows
// extra context around it.
TEST_P(BadCommandLine, IsRefusedWithAReason) {
    std::string error;
    EXPECT_FALSE(parse_command_line(GetParam().args, &error).has_value());
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
}

// The cases cover unknown options, missing or empty values, loop counts of zero or with trailing
// text, options that need --headless, "all" mixed with step names, malformed popup and panel
// answers, report extensions, two reports of one format even in another letter case ("a.json" and
// "b.JSON"), and --bench paths that are missing, a device or a directory.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCommandLine,
    ::testing::Values(
        BadLine{{"--frobnicate"}, "unknown option \"--frobnicate\""},
        BadLine{{"--headless", "--run"}, "--run needs a value"},
        BadLine{{"--headless", "--log", ""}, "--log needs a value"},
        BadLine{{"--headless", "--loop", "0"}, "1 or more"},
        BadLine{{"--headless", "--loop", "3x"}, "1 or more"},
        BadLine{{"--headless", "--loop", "2", "--continuous"}, "exclude each other"},
        BadLine{{"--run", "all"}, "need --headless"},
        BadLine{{"--headless", "--answer", "no-equals"}, "TITLE=BUTTON"},
        BadLine{{"--headless", "--run", "all,A"}, "--run all"},
        BadLine{{"--headless", "--screenshot", "x.png"}, "--screenshot"},
        BadLine{{"--headless", "--report", "r.txt"}, ".html, .json or .xml"},
        BadLine{{"--report", "r.html"}, "need --headless"},
        // an answer no popup can take is refused, not silently ignored
        BadLine{{"--headless", "--answer", "FAIL=frobnicate"},
                "no popup of the program has the button \"frobnicate\""},
        BadLine{{"--headless", "--answer", "DCSELECT=DC1ST:1,DC2ND:2"}, "the last item is ok or cancel"},
        BadLine{{"--headless", "--answer", "DCSELECT=DC3RD:1,ok"}, "\"DC3RD:1\" is not CONTROL:NUMBER"},
        BadLine{{"--headless", "--answer", "POPUP2_PNL=K_1:x,ok"}, "\"K_1:x\" is not CONTROL:NUMBER"},
        BadLine{{"--headless", "--report", "a.json", "--report", "b.JSON"}, "one file per format"},
        BadLine{{"--bench", "/nonexistent/bench.json"}, "cannot be found"},
        BadLine{{"--bench", "/dev/null"}, "is a device, not a file"},
        BadLine{{"--bench", "/tmp"}, "is a directory"}));

// Answers for one title keep their order. A NAME=CONTROL:NUMBER,...,ok|cancel answer goes to
// panel_answers, and its last word sets ok. --report may be given once for each format.
TEST(CommandLine, AnswersForPopupsAndSelectionPanelsAndSeveralReports) {
    std::string error;
    const auto cmd = parse_command_line({"--headless", "--answer", "Calibration=Single Channel", "--answer",
                                         "Calibration=text:2", "--answer", "DCSELECT=DC1ST:1,DC2ND:3,ok",
                                         "--answer", "POPUP2_PNL=K_1:2,cancel", "--report", "r.html",
                                         "--report", "r.xml", "--report", "r.json"},
                                        &error);
    ASSERT_TRUE(cmd.has_value()) << error;
    EXPECT_EQ(cmd->answers, (std::vector<std::pair<std::string, std::string>>{
                                {"Calibration", "Single Channel"}, {"Calibration", "text:2"}}));
    ASSERT_EQ(cmd->panel_answers.size(), 2u);
    EXPECT_EQ(cmd->panel_answers[0].panel, "DCSELECT");
    EXPECT_EQ(cmd->panel_answers[0].values,
              (std::vector<std::pair<std::string, int>>{{"DC1ST", 1}, {"DC2ND", 3}}));
    EXPECT_TRUE(cmd->panel_answers[0].ok);
    EXPECT_FALSE(cmd->panel_answers[1].ok);
    EXPECT_EQ(cmd->reports, (std::vector<std::string>{"r.html", "r.xml", "r.json"}));
}

TEST(CommandLine, FullBatchLineIsTakenApart) {
    std::string error;
    const auto cmd =
        parse_command_line({"--headless", "--testlist", "l.ruv", "--bench", "demo", "--answer", "FAIL=no",
                            "--answer", "Resource=text:GPIB::3", "--run", "A,B", "--loop", "4",
                            "--stop-on-fail", "--log", "x.log", "--append", "--console", "c.txt"},
                           &error);
    ASSERT_TRUE(cmd.has_value()) << error;
    // --run "A,B" is split at the comma into two step names.
    EXPECT_EQ(cmd->run, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(cmd->answers[1], (std::pair<std::string, std::string>{"Resource", "text:GPIB::3"}));
    EXPECT_EQ(cmd->loop, 4);
    // The stop-on-error flag, which was not given, stays off.
    EXPECT_TRUE(cmd->stop_on_fail && cmd->append && !cmd->stop_on_error);
    EXPECT_EQ(cmd->console, "c.txt");
}

struct ExitCase {
    const char* run;
    int exit_code;
};
// The case as gtest lists it, instead of a dump of its bytes.
void PrintTo(const ExitCase& c, std::ostream* os) {
    *os << c.run;
}

class BatchExit : public Batch, public ::testing::WithParamInterface<ExitCase> {};

// The list holds one step of each result plus a second pass. The worst result wins: 0 for passes
// only, 1 once a failure is among them, 2 once an error is, and 2 as well for a name the list does
// not hold ("Nope").
TEST_P(BatchExit, ReflectsTheWorstResult) {
    batch("P t_pass\nF t_fail\nE t_error\nQ t_pass\n", {"--run", GetParam().run});
    EXPECT_EQ(exit_code, GetParam().exit_code) << err;
}

// Each instance is named by its --run value.
INSTANTIATE_TEST_SUITE_P(Cases, BatchExit,
                         ::testing::Values(ExitCase{"P", 0}, ExitCase{"P,Q", 0}, ExitCase{"P,F", 1},
                                           ExitCase{"F,E", 2}, ExitCase{"all", 2}, ExitCase{"Nope", 2}),
                         name_by([](const ExitCase& c) { return c.run; }));

TEST_F(Batch, ResultsGoToStandardOutputAndPopupsAreAnsweredByRule) {
    // Runs as the body of t_script, the step named S in the list.
    script_step = [] {
        // Text from ReturnMessage goes to standard output.
        ReturnMessage("measured K1\n");
        const int yes = ConfirmPopup("Adapter question", "is the adapter\nconnected?");
        MessagePopup("Unruled", "nobody answers this");
        // Returns 1 only when the popup got "yes", so exit 0 shows that the rule for "Adapter"
        // answered the popup titled "Adapter question".
        return yes ? 1 : 0;
    };
    batch("S t_script\n", {"--run", "S", "--answer", "Adapter=yes"});
    EXPECT_EQ(exit_code, 0) << err;
    EXPECT_NE(out.find("measured K1\n"), std::string::npos);
    // Each popup is logged on standard error as "[popup] TITLE | TEXT -> ANSWER", with a newline
    // in the text written as backslash-n.
    EXPECT_NE(err.find("[popup] Adapter question | is the adapter\\nconnected? -> yes\n"), std::string::npos)
        << err;
    // A popup without a rule is still logged. The answer after the arrow is not checked.
    EXPECT_NE(err.find("[popup] Unruled | nobody answers this -> "), std::string::npos) << err;
}

TEST_F(Batch, LoopLogAndConsoleOptionsActAsThePanelDoes) {
    int calls = 0;
    script_step = [&] {
        ConsoleWrite("fault map line\n");
        // ++calls is at least 1, so every pass passes; the count shows that --loop 3 ran three
        // passes.
        return ++calls ? 1 : 0;
    };
    batch("S t_script\n", {"--run", "S", "--loop", "3", "--log", (dir / "b.log").string(), "--stop-on-error",
                           "--console", (dir / "console.txt").string()});
    EXPECT_EQ(exit_code, 0) << err;
    EXPECT_EQ(calls, 3);
    // The log gets the parameter settings summary.
    EXPECT_NE(read_file(dir / "b.log").find("PARAMETER SETTINGS SUMMARY"), std::string::npos);
    EXPECT_NE(read_file(dir / "console.txt").find("fault map line\n"), std::string::npos);
    // ConsoleWrite output goes to the --console file and not to standard error.
    EXPECT_EQ(err.find("fault map line"), std::string::npos);
}

// --log follows the menu's rule: a name without ".log" gets it, so the summary file is a file
// of its own and never the log itself.
TEST_F(Batch, LogNameGetsTheLogExtensionAsInTheMenu) {
    // One name with another extension and one with none; both get ".log" appended.
    for (const std::string name : {"run.sum", "results"}) {
        std::string sum;
        script_step = [&] {
            // Reads the summary file name that --log set, from the window's control.
            GetCtrlVal(UI_Handle, IVPUI_SUMFILENAME, &sum);
            return 1;
        };
        batch("S t_script\n", {"--run", "S", "--log", (dir / name).string()});
        EXPECT_EQ(exit_code, 0) << err;
        EXPECT_NE(read_file(dir / (name + ".log")).find("PARAMETER SETTINGS SUMMARY"), std::string::npos)
            << name;
        // The summary name is the --log name plus ".sum": "run.sum" gives run.sum.sum and
        // run.sum.log, and "results" gives results.sum and results.log.
        EXPECT_EQ(sum, (dir / (name + ".sum")).string());
    }
}

TEST_F(Batch, ContinuousRunsUntilInterrupted) {
    int calls = 0;
    script_step = [&] {
        if (++calls == 5) std::raise(SIGINT); // Ctrl-C presses STOP
        return 1;
    };
    // --continuous sets no pass count, so only the stop ends this run.
    batch("S t_script\n", {"--run", "S", "--continuous"});
    EXPECT_EQ(exit_code, BATCH_STOPPED) << err; // a script tells a stopped run from a complete pass
    EXPECT_EQ(calls, 6); // STOP arrives as the next pass begins; that step sees it at its first check
    EXPECT_NE(err.find("stop requested"), std::string::npos);
}

TEST_F(Batch, NothingToRunIsAnError) {
    // Without --run nothing is selected: exit 2 and the reason on standard error.
    batch("P t_pass\n", {});
    EXPECT_EQ(exit_code, 2);
    EXPECT_NE(err.find("nothing to run"), std::string::npos);
}

TEST_F(Batch, RefusedSelectionEndsTheBatchBeforeTheRun) {
    int calls = 0;
    script_step = [&] { return ++calls; };
    // An unknown --dmm kind is refused before any step, so calls stays 0.
    batch("S t_script\n", {"--dmm", "no-such-kind", "--run", "S"});
    EXPECT_EQ(exit_code, 2);
    EXPECT_EQ(calls, 0);
    EXPECT_NE(err.find("qv-rlx: "), std::string::npos) << err; // the reason, or "not available in this build"
}

// A step that fails one verdict of its own, so that the reports have a fault line to show.
int fail_one_verdict() {
    short verdict = 1;
    ReturnSwitchResult(2, 7.5, 0.0, 2.0, " CLOSE DC1 (Y-X:Y-X) 3-5:4-5", "#9\n", &verdict);
    ReturnSwitchResult(2, 0.5, 0.0, 2.0, " CLOSE DC1 (Y-X:Y-X) 5-5:6-5", "#9\n", &verdict);
    return 0;
}

TEST_F(Batch, EndsWithOneSummaryLineOnStandardError) {
    script_step = fail_one_verdict;
    // P passes, S fails by its verdict, E errors and Q is not selected. Q is not counted as "not
    // run", so the summary says 0 not run.
    batch("P t_pass\nS t_script\nE t_error\nQ t_pass\n", {"--run", "P,S,E"});
    EXPECT_EQ(exit_code, 2);
    // rfind takes the last summary line on standard error.
    const auto at = err.rfind("qv-rlx: summary: ");
    ASSERT_NE(at, std::string::npos) << err;
    const std::string line = err.substr(at);
    // The only newline is the final character, so the summary is one line and nothing follows it.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line; // one line, and the last one
    EXPECT_NE(line.find("steps 1 passed, 1 failed, 1 errored, 0 not run; verdicts 1 passed, 1 failed; faulty "
                        "relays: none; elapsed "),
              std::string::npos)
        << line;
    EXPECT_TRUE(line.ends_with(" s; exit 2 (an error, a refused option or nothing run)\n")) << line;
}

TEST_F(Batch, StopLeavesTheRestNotRunAndGivesItsOwnStatus) {
    script_step = [] {
        std::raise(SIGTERM); // TERM presses STOP at the next event check, as the next step starts
        return 1;
    };
    // S raises TERM and still passes. P then starts with STOP pending and is counted as stopped,
    // and Q never starts: 1 passed, 1 stopped, 1 not run.
    batch("S t_script\nP t_pass\nQ t_pass\n", {"--run", "all", "--report", (dir / "stopped.json").string()});
    EXPECT_EQ(exit_code, BATCH_STOPPED) << err;
    // P was started with STOP pending: a real step returns at its first check, having tested nothing.
    EXPECT_NE(err.find("steps 1 passed, 0 failed, 0 errored, 1 not run, 1 stopped;"), std::string::npos)
        << err;
    EXPECT_NE(err.find("exit 3 (the run was stopped before its end)"), std::string::npos) << err;
    // The JSON report is still written for a stopped run; step 1 is P and step 2 is Q.
    const auto report = nlohmann::json::parse(read_file(dir / "stopped.json"));
    EXPECT_TRUE(report["stopped"].get<bool>());
    EXPECT_EQ(report["steps"][1]["outcome"], "stopped");
    EXPECT_EQ(report["steps"][2]["outcome"], "not run");
}

// Three selected steps give three test cases: one failure (S) and one error (E).
TEST_F(Batch, JUnitReportReadsBackOneCasePerStep) {
    script_step = fail_one_verdict;
    batch("P t_pass\nS t_script\nE t_error\n", {"--run", "all", "--report", (dir / "run.xml").string()});
    const JUnitSuite suite = read_junit(read_file(dir / "run.xml"));
    ASSERT_TRUE(suite.ok) << suite.error;
    EXPECT_EQ(suite.tests, 3);
    EXPECT_EQ(suite.failures, 1);
    EXPECT_EQ(suite.errors, 1);
    ASSERT_EQ(suite.cases.size(), 3u);
    EXPECT_EQ(suite.cases[0].name, "P");
    EXPECT_EQ(suite.cases[0].classname, "t_pass");
    EXPECT_EQ(suite.cases[0].outcome, "passed");
    EXPECT_EQ(suite.cases[1].outcome, "failure");
    // The failure text holds only the failing verdict (3-5:4-5 at 7.50 Ohm) with its banner and
    // limit; the passing verdict is left out.
    EXPECT_EQ(suite.cases[1].text,
              " CLOSE DC1 (Y-X:Y-X) 3-5:4-5\n********** FAIL **********\n(LT)HiLimit: 2.00 "
              "Ohm\nMeas: 7.50 Ohm\n\n");
    EXPECT_EQ(suite.cases[2].outcome, "error");
    // The run's settings are written as suite properties, "DMM wait" among them.
    const auto limit = std::find_if(suite.properties.begin(), suite.properties.end(),
                                    [](const auto& p) { return p.first == "DMM wait"; });
    EXPECT_NE(limit, suite.properties.end());
}

TEST_F(Batch, JsonReportFollowsItsPublishedSchema) {
    script_step = fail_one_verdict;
    // Two passes of P and S give four step entries. Entry 3 is S in pass 2, and each pass adds one
    // failed verdict, which makes 2.
    batch("P t_pass\nS t_script\n", {"--run", "all", "--loop", "2", "--report", (dir / "run.json").string()});
    const auto schema = nlohmann::json::parse(read_file(report_schema_path()));
    const auto report = nlohmann::json::parse(read_file(dir / "run.json"));
    EXPECT_EQ(schema_violations(schema, report), std::vector<std::string>{});
    EXPECT_EQ(report["steps"].size(), 4u);
    EXPECT_EQ(report["steps"][3]["pass"], 2);
    EXPECT_EQ(report["summary"]["verdicts_failed"], 2);
    // Only the steps shown were run, so the fault map is marked not valid.
    EXPECT_FALSE(report["fault_map"]["valid"].get<bool>()); // nothing was initialised
    // A document that breaks the schema is caught: the checker is not a rubber stamp.
    auto broken = report;
    broken["steps"][0]["outcome"] = "maybe";
    broken.erase("summary");
    // One bad outcome value and one missing required member give exactly two violations.
    EXPECT_EQ(schema_violations(schema, broken).size(), 2u);
}

TEST_F(Batch, ReportThatCannotBeWrittenIsNoPassAndIsFoundBeforeTheRun) {
    // The report path is checked before the run starts.
    batch("P t_pass\n", {"--run", "P", "--report", (dir / "no-such-dir" / "r.html").string()});
    EXPECT_EQ(exit_code, 2);
    EXPECT_NE(err.find("is in a directory that does not exist"), std::string::npos) << err;
    // No "BEGIN" on standard output shows that no step began.
    EXPECT_EQ(out.find("BEGIN"), std::string::npos) << "the run went ahead: " << out;
}

// The report is written as the run ends: a run that never began leaves it unwritten, and says so.
TEST_F(Batch, ReportOfARunThatNeverBeganIsNoPass) {
    // An empty list means no run begins. The report is refused with BATCH_ERROR, the batch says
    // the records are incomplete, and no file is created.
    batch("", {"--run", "all", "--report", (dir / "r.json").string()});
    EXPECT_EQ(exit_code, BATCH_ERROR) << err;
    EXPECT_NE(err.find("qv-rlx: there is no run to report yet\n"), std::string::npos) << err;
    EXPECT_NE(err.find("RECORDS INCOMPLETE: the report file \"" + (dir / "r.json").string() + "\""),
              std::string::npos)
        << err;
    EXPECT_FALSE(std::filesystem::exists(dir / "r.json"));
}

// Test names are bytes from a file; every report is valid UTF-8 whatever they hold, and the JUnit
// XML stays well-formed. One run writes one report per format.
TEST_F(Batch, ReportsAreValidUtf8WhateverTheNamesHold) {
    // Each byte outside a well-formed sequence becomes one U+FFFD: 0xFF gives one, 0xC3 before '('
    // gives one and keeps the '(', and the three-byte surrogate gives three.
    batch("P\xff\xc3(\xed\xa0\x80 t_pass\nQ t_pass\n",
          {"--run", "all", "--report", (dir / "r.xml").string(), "--report", (dir / "r.json").string(),
           "--report", (dir / "r.html").string()});
    const JUnitSuite suite = read_junit(read_file(dir / "r.xml"));
    ASSERT_TRUE(suite.ok) << suite.error;
    ASSERT_EQ(suite.cases.size(), 2u);
    EXPECT_EQ(suite.cases[0].name, "P\uFFFD\uFFFD(\uFFFD\uFFFD\uFFFD");
    for (const char* name : {"r.xml", "r.json", "r.html"}) {
        const std::string text = read_file(dir / name);
        // valid_utf8 returns valid text unchanged, so equality shows that the file was already
        // valid.
        EXPECT_EQ(valid_utf8(text), text) << name;
    }
    // The JSON report also still parses.
    EXPECT_TRUE(nlohmann::json::accept(read_file(dir / "r.json")));
}

TEST(ValidUtf8, ReplacesEveryByteOutsideAWellFormedSequence) {
    // Each byte that cannot stand is replaced on its own. An overlong pair gives two replacements
    // and a four-byte sequence past U+10FFFF gives four.
    const std::pair<std::string, std::string> cases[] = {
        {"plain ascii", "plain ascii"},
        {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",
         "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
        {"a\xff"
         "b",
         "a\uFFFDb"},
        {"\xc3", "\uFFFD"},                               // cut short at the end
        {"\xc0\xaf", "\uFFFD\uFFFD"},                     // overlong
        {"\xed\xa0\x80", "\uFFFD\uFFFD\uFFFD"},           // a surrogate
        {"\xf4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"}, // past U+10FFFF
    };
    for (const auto& [in, expected] : cases)
        EXPECT_EQ(valid_utf8(in), expected) << in;
}

// File > Save Report... in the window: refused before a run, written by extension after one.
class SaveReport : public ExecFixture {};

TEST_F(SaveReport, AsksForTheFileAfterARunAndRefusesBeforeOne) {
    start("P t_pass\nF t_fail\n");
    // Answers the popup that the menu item shows before any run.
    ui_headless::AddPopupRule("Save Report", "ok");
    ui_headless::PickMenuItem(UI_MenuBarHandle, RUV_MENU_FILE_REPORT);
    ASSERT_FALSE(ui_headless::PopupLog().empty());
    // The last popup logged is the refusal, so nothing was written.
    EXPECT_EQ(ui_headless::PopupLog().back().text, "there is no run to report yet: press RUN first");
    check(0);
    check(1);
    // Checks both list items and runs them: one step passes and one fails.
    run();
    ui_headless::ClearPopupRules();
    // With the rules cleared, the queued answer, "text:" plus the path, fills the file prompt.
    ui_headless::QueuePopupAnswer("text:" + (dir / "gui.json").string());
    ui_headless::PickMenuItem(UI_MenuBarHandle, RUV_MENU_FILE_REPORT);
    const auto report = nlohmann::json::parse(read_file(dir / "gui.json"));
    EXPECT_EQ(report["summary"]["steps_passed"], 1);
    EXPECT_EQ(report["summary"]["steps_failed"], 1);
    // No ".part" file is left beside the finished report.
    EXPECT_FALSE(std::filesystem::exists(dir / "gui.json.part"));
}

// The real program.
struct Outcome {
    // The exit status, or -1 when the program did not exit normally.
    int status;
    std::string out, err;
};

// `env`: NAME=VALUE settings for the program. A program that blocks is ended after 60 s.
Outcome run_program(const std::string& args, const std::string& env = "") {
    // The process id keeps the output files of test processes that run at the same time apart.
    const auto base = std::filesystem::temp_directory_path() / ("qvrlx-bin-" + std::to_string(getpid()));
    // args and env go into a shell command as they are, so a value with spaces must be quoted by
    // the caller, as in 'Calibration=Single Channel'. An empty env leaves env to just run the
    // program.
    const std::string command = "timeout 60 env " + env + " " + std::string(QVRLX_BIN) + " " + args + " >" +
                                base.string() + ".out 2>" + base.string() + ".err";
    const int raw = std::system(command.c_str());
    // timeout exits normally with status 124 when it ends a blocked program, so a hang shows as
    // 124 and not as -1.
    Outcome o{WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, {}, {}};
    o.out = read_file(base.string() + ".out");
    o.err = read_file(base.string() + ".err");
    std::filesystem::remove(base.string() + ".out");
    std::filesystem::remove(base.string() + ".err");
    return o;
}

TEST(Program, UnknownOptionGivesUsageAndTwo) {
    // An unknown option exits 2 and prints the usage on standard error.
    const Outcome o = run_program("--headless --no-such-option");
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("unknown option \"--no-such-option\""), std::string::npos);
    EXPECT_NE(o.err.find("Usage: qv-rlx"), std::string::npos);
}

TEST(Program, VersionAndHelp) {
    Outcome o = run_program("--version");
    EXPECT_EQ(o.status, 0);
    // The version goes to standard output as one exact line.
    EXPECT_EQ(o.out, "qv-rlx QV-RLX   Rev 2.4.2\n");
    o = run_program("--help");
    EXPECT_EQ(o.status, 0);
    // Every DMM kind with its resource form, every exit status, the variables the program reads.
    for (const char* text :
         {"--headless", "simulate", "handheld", "kd473:N", "kd837:N", "ni:RESOURCE", "hp34401:RESOURCE",
          "ke20xx:RESOURCE", "custom[:RESOURCE]", "Exit status:\n  0", "\n  3 ", "QVRLX_CAL_DIR",
          "QVRLX_VISA_LIBRARY", "QVRLX_NIDMM_LIBRARY", "QVRLX_BENCH", "Examples:\n"})
        EXPECT_NE(o.out.find(text), std::string::npos) << text;
}

// The obvious first command of an installed program: the demo bench's own DMM and first module,
// said on the console (it used to end with "wrong or no DMM selected").
TEST(Program, DemoBenchWithoutDmmOrModuleRunsOnTheBenchsOwn) {
    const auto list =
        std::filesystem::temp_directory_path() / ("qvrlx-demo-" + std::to_string(getpid()) + ".ruv");
    // A list of only the bench's open and close steps, so that the run does nothing but pick the
    // DMM and module.
    std::ofstream(list) << "Initialize init_instruments\nClose close_instruments\n";
    const Outcome o = run_program("--headless --bench demo --testlist " + list.string() + " --run all");
    std::filesystem::remove(list);
    EXPECT_EQ(o.status, 0) << o.err;
    // Neither --dmm nor --module is given, so both come from the demo bench and are named on
    // standard error.
    EXPECT_NE(o.err.find("no --dmm: using the bench's own DMM (--dmm custom:bench)"), std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("no --module: using the bench's first module KM-"), std::string::npos) << o.err;
}

TEST(Program, ScreenshotRendersTheMainWindowToPng) {
    const auto png =
        std::filesystem::temp_directory_path() / ("qvrlx-shot-" + std::to_string(getpid()) + ".png");
    const Outcome o = run_program("--screenshot " + png.string());
    EXPECT_EQ(o.status, 0) << o.err;
    // The first eight bytes must be the PNG signature.
    EXPECT_EQ(read_file(png).substr(0, 8), "\x89PNG\r\n\x1a\n");
    std::filesystem::remove(png);
}

// A bench file the bench refuses names its fault in the results window and on standard error,
// and nothing runs.
TEST(Program, RefusedBenchIsReportedAndGivesTwo) {
    const auto bench =
        std::filesystem::temp_directory_path() / ("qvrlx-badbench-" + std::to_string(getpid()) + ".json");
    // A bench with one module whose model is unknown.
    std::ofstream(bench) << R"({"modules": [{"resource": "PXI0::1::INSTR", "model": "KM-999"}]})";
    const Outcome o =
        run_program("--headless --bench " + bench.string() + " --dmm custom:bench --module KM-999 --run all");
    std::filesystem::remove(bench);
    EXPECT_EQ(o.status, 2);
    const std::string fault = "modules[0].model: unknown model \"KM-999\"";
    EXPECT_NE(o.err.find(fault), std::string::npos) << o.err;
    // The fault is shown in the results window, whose text reaches standard output in headless
    // mode.
    EXPECT_NE(o.out.find(fault), std::string::npos) << o.out;
    // The refusal comes from reading the bench, before any module is matched.
    EXPECT_EQ(o.err.find("no discovered module matches"), std::string::npos) << o.err;
}

// Inputs that are not files, and outputs that cannot be written, are refused by name before the
// run starts, and nothing blocks on a FIFO.
TEST(Program, HostileInputsAndOutputsAreRefusedBeforeTheRun) {
    namespace fs = std::filesystem;
    // A fresh directory for each process, cleared first so a left-over one does not count.
    const fs::path dir = fs::temp_directory_path() / ("qvrlx-hostile-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // A FIFO, which a program that opened it to read would block on.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_symlink(dir / "loop_b", dir / "loop_a");
    // Two links that point at each other, so resolving either one never ends.
    fs::create_symlink(dir / "loop_a", dir / "loop_b");
    struct Case {
        std::string args, env, error;
    };
    const std::string run = " --dmm simulate --run all";
    // Each case names its input or output and the reason it must be refused. QVRLX_BENCH is set
    // through env, and the .RUV message shows its line breaks as backslash-n.
    const Case cases[] = {
        {"--headless --testlist " + (dir / "fifo").string() + run, "",
         "ERROR: Cannot read the .RUV file:\\n \" " + (dir / "fifo").string() +
             " \"\\n is a FIFO, not a file"},
        {"--headless --testlist " + dir.string() + run, "", "is a directory"},
        {"--headless --bench " + (dir / "loop_a").string() + run, "", "is a loop of symbolic links"},
        {"--headless" + run, "QVRLX_BENCH=" + (dir / "fifo").string(), "(QVRLX_BENCH) is a FIFO, not a file"},
        {"--headless" + run, "QVRLX_BENCH=" + dir.string(), "(QVRLX_BENCH) is a directory"},
        {"--headless --bench demo --report " + (dir / "none" / "r.json").string() + run, "",
         "is in a directory that does not exist"},
        {"--headless --bench demo --report " + (dir / "d.json").string() + run, "", "is a directory"},
        {"--headless --bench demo --log " + (dir / "x.log").string() + run, "", "is a directory"},
    };
    fs::create_directories(dir / "d.json");
    // Directories named like the --report and --log outputs, so writing either one would hit a
    // directory.
    fs::create_directories(dir / "x.log");
    for (const auto& c : cases) {
        const Outcome o = run_program(c.args, c.env);
        EXPECT_NE(o.err.find(c.error), std::string::npos) << c.args << "\n" << o.err;
        EXPECT_EQ(o.status, 2) << c.args;
        // No "BEGIN" on standard output shows that the run never started.
        EXPECT_EQ(o.out.find("BEGIN"), std::string::npos) << "the run started: " << c.args;
    }
    fs::remove_all(dir);
}

// The steps of the full test list that wait on a selection panel or ask in popups that share a
// title run unattended from the command line's answers.
TEST(Program, SelectionPanelsAndSharedTitlesAreAnsweredInBatchMode) {
    struct Case {
        const char* module;
        const char* step;
        std::string answers;
        const char* shows;
    };
    // Each step waits on a selection panel, or asks several popups with the same title
    // ("Calibration"), which the repeated answers take in order.
    const Case cases[] = {
        {"KM-247", "Scan_Isolation_Selected", "--answer DCSELECT=DC1ST:1,DC2ND:2,ok",
         "[panel] DCSELECT -> ok"},
        {"KM-957", "Scan_Single_Crosspoint", "--answer POPUP1_PNL=COLUMN:2,ROW:1,ROW_2:2,SUB:1,DC:1,ok",
         "[panel] POPUP1_PNL -> ok"},
        {"KM-241-2", "Scan_Single_Uncommitted", "--answer POPUP2_PNL=K_1:1,K_2:3,K_3:0,K_4:0,K_5:0,ok",
         "[panel] POPUP2_PNL -> ok"},
        {"KM-958-3", "Rcard_CalAdjustment",
         "--answer 'Calibration=Single Channel' --answer Calibration=text:2 --answer Calibration=ok",
         "Calibrating ch2"},
    };
    // The shipped full test list is read from the program's own directory.
    const std::string list = (std::filesystem::path(QVRLX_BIN).parent_path() / "QV-RLX.INP").string();
    for (const auto& c : cases) {
        const Outcome o =
            run_program("--headless --bench demo --testlist " + list + " --dmm custom:bench --module " +
                        c.module + " --run Initialize," + c.step + " " + c.answers);
        // Panel results and messages may come on either stream, so both are searched.
        EXPECT_NE((o.err + o.out).find(c.shows), std::string::npos) << c.step << "\n" << o.err << o.out;
        // A popup or panel left without an answer would show "no operator answer".
        EXPECT_EQ((o.err + o.out).find("no operator answer"), std::string::npos) << c.step << "\n" << o.out;
        EXPECT_EQ(o.status, 0) << c.step << "\n" << o.err;
    }
}

TEST(Program, MissingTestListIsReportedAndGivesTwo) {
    const Outcome o = run_program("--headless --testlist /nonexistent/list.ruv --run all");
    EXPECT_EQ(o.status, 2);
    // A missing list is reported through the engine's error popup, which batch mode logs on
    // standard error.
    EXPECT_NE(o.err.find("[popup] QV-RLX Engine Error | ERROR: Cannot find the .RUV file:"),
              std::string::npos)
        << o.err;
}

} // namespace
