#pragma once
// Whole outputs of the command line, compared with the test's .expected file
// in tests/apps/expected/ (named after the test: "CliGenerate.TheDemoWorkbook
// .expected"), as the example scripts' transcripts are compared with theirs.
// A test's file holds each of its runs in order: the command, its exit
// status, its standard output, its standard error and any file it wrote, each
// whole. Names that differ from machine to machine read as <scratch> (a
// test's scratch folder), <fixtures>, <source>; the program's version as
// <version>.
//
// To write the expected files from what the binary does now (after a change
// that is meant to change them), run the tests with PULSEBOOK_UPDATE_EXPECTED=1:
//   PULSEBOOK_UPDATE_EXPECTED=1 ctest --test-dir build -R apps_cli_test
// and read the difference in git before committing it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "resources/version.h"
#include "tests/apps/cli_run.h"

namespace pulsebook::test {

inline bool UpdatingExpectedFiles() {
    const char* update = std::getenv("PULSEBOOK_UPDATE_EXPECTED");
    return update && *update && std::string(update) != "0";
}

class CGolden {
public:
    // `name`: the expected file's name without ".expected"; by default the
    // running test's "Suite.Name".
    explicit CGolden(std::string name = {}) : name_(std::move(name)) {
        if (name_.empty()) {
            const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
            name_ = std::string(test->test_suite_name()) + "." + test->name();
        }
        Replace(ComponentVersionText(), "<version>");
        Replace(PULSEBOOK_SOURCE_DIR, "<source>");
        Replace(PULSEBOOK_FIXTURES, "<fixtures>");
    }
    CGolden(const CGolden&) = delete;
    CGolden& operator=(const CGolden&) = delete;
    // Compared when the test is done with it.
    ~CGolden() { Check(); }

    // `from` reads as `to` in everything recorded from now on; the latest
    // replacement goes first (the fixtures before the source folder they are in).
    void Replace(const std::string& from, const std::string& to) {
        if (!from.empty()) replacements_.insert(replacements_.begin(), {from, to});
    }
    // A scratch folder, by its path and by its real path.
    void Scratch(const CScratchDir& dir, const std::string& as = "<scratch>") {
        std::error_code ec;
        const std::string real = std::filesystem::canonical(dir.Path(), ec).string();
        Replace(dir.Path().string(), as);
        if (!ec && real != dir.Path().string()) Replace(real, as);
    }

    // One run of the binary with `args`, recorded whole; returned for what
    // the test checks besides. Times and seeds are pinned, as for the example
    // scripts, unless `env` sets SOURCE_DATE_EPOCH itself.
    CRun Run(const std::vector<std::string>& args, const std::string& cwd = {},
             const std::vector<std::string>& env = {}) {
        std::vector<std::string> pinned = {"SOURCE_DATE_EPOCH=1246611903"};
        pinned.insert(pinned.end(), env.begin(), env.end());
        CRun r = RunCli(args, cwd, pinned);
        Record(args, r);
        return r;
    }
    void Record(const std::vector<std::string>& args, const CRun& r) {
        std::string command = "$ pulsebook";
        for (const auto& a : args) command += " " + a;
        Add(command + "\nstatus " + std::to_string(r.status) + "\n");
        Section("standard output", r.out);
        Section("standard error", r.err);
    }
    // A file a run wrote, whole; "(none)" when it is not there.
    void File(const std::string& path) {
        if (!std::filesystem::exists(path)) {
            Add("--- file " + path + ": (none)\n");
            return;
        }
        Section("file " + path, Slurp(path));
    }
    // Any other text, as a section of its own.
    void Section(const std::string& title, const std::string& text) {
        std::string part = "--- " + title + "\n" + text;
        if (!text.empty() && text.back() != '\n') part += "\n\\ no line end at the end\n";
        Add(part);
    }

private:
    void Add(std::string text) {
        for (const auto& [from, to] : replacements_)
            for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
                text.replace(at, from.size(), to);
        recorded_ += text;
    }

    void Check() const {
        const std::string expectedPath = std::string(PULSEBOOK_EXPECTED) + "/" + name_ + ".expected";
        if (UpdatingExpectedFiles()) {
            std::ofstream(expectedPath, std::ios::binary) << recorded_;
            return;
        }
        if (!std::filesystem::exists(expectedPath)) {
            ADD_FAILURE() << "no expected file " << expectedPath
                          << "; PULSEBOOK_UPDATE_EXPECTED=1 writes it from this run";
            return;
        }
        const std::string expected = Slurp(expectedPath);
        if (expected == recorded_) return;
        const std::string actualPath = std::filesystem::absolute(name_ + ".actual").string();
        std::ofstream(actualPath, std::ios::binary) << recorded_;
        ADD_FAILURE() << "the outputs differ from " << name_ << ".expected at line " << FirstDifferingLine(expected)
                      << ":\n  diff " << expectedPath << " " << actualPath;
    }

    size_t FirstDifferingLine(const std::string& expected) const {
        size_t line = 1;
        for (size_t i = 0; i < expected.size() && i < recorded_.size() && expected[i] == recorded_[i]; ++i)
            if (expected[i] == '\n') ++line;
        return line;
    }

    std::string name_;
    std::vector<std::pair<std::string, std::string>> replacements_;
    std::string recorded_;
};

}  // namespace pulsebook::test
