// Runs gaugehost.exe as a user runs it, capturing its output and exit status;
// and the files a test writes and reads back.
#pragma once

#include <string>
#include <vector>

namespace gaugehost_test {

struct ProgramRun {
    int exitCode = -1;
    bool finished = false;          // within the time allowed
    std::string out, err;
};

// `arguments` are quoted one by one.
ProgramRun runGaugehost(const std::vector<std::string>& arguments, int seconds = 60);

// From the test's environment: the program and the folder of fixture modules.
std::string gaugehostProgram();
std::string fixturePath(const std::string& fixture);
// A folder for files a test writes, removed when the test program ends.
std::string scratchFolder();

// A whole file's bytes (empty when it cannot be read), and a file made of `bytes`.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

}  // namespace gaugehost_test
