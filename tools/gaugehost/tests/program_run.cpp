/*
 * Runs the program under test as a child process, collecting its output through two pipes while a
 * time limit runs, and returns the text with the exit code. The program and fixture folder come
 * from environment variables, and a missing one throws. Files are read and written through Win32
 * handles, and a failed open gives empty bytes or writes nothing.
 */
#include "program_run.h"

#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "core/base/whole_file.h"
#include "core/inputs/arguments.h"

namespace gaugehost_test {

using gaugehost::quoted;

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value) throw std::runtime_error(std::string(name) + " is not set");
    return value;
}

// Returns when a read fails or brings no bytes; for a pipe, that is once its last write handle is
// closed.
void drain(HANDLE pipe, std::string& into) {
    char buffer[4096];
    DWORD count = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &count, nullptr) && count) into.append(buffer, count);
}

}  // namespace

std::string gaugehostProgram() { return environment("GAUGEHOST_PROGRAM"); }
std::string fixturePath(const std::string& fixture) { return environment("GAUGEHOST_FIXTURES") + "\\" + fixture + ".gau"; }

std::string scratchFolder() {
    // One folder for the whole test program, removed with everything in it
    // when the program ends, so that the Wine prefix keeps nothing of a run.
    static const struct Scratch {
        std::filesystem::path path;
        Scratch() {
            char folder[MAX_PATH] = {};
            GetTempPathA(sizeof folder, folder);
            // The process id keeps apart the folders of test programs running at the same time.
            path = std::filesystem::path(folder) / ("gaugehost-test-" + std::to_string(GetCurrentProcessId()));
            std::filesystem::create_directories(path);
        }
        ~Scratch() {
            // With an error code, a failed removal does not throw; an exception leaving a
            // destructor would end the program.
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } scratch;
    return scratch.path.string();
}

// By handles that no child inherits: a child started meanwhile by another
// thread would keep the file open, and it could not be removed.
std::string readFile(const std::string& path) {
    const HANDLE file = CreateFileW(gaugehost::wideOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    std::string bytes;
    if (file == INVALID_HANDLE_VALUE) return bytes;
    char buffer[65536];
    DWORD count = 0;
    while (ReadFile(file, buffer, sizeof buffer, &count, nullptr) && count) bytes.append(buffer, count);
    CloseHandle(file);
    return bytes;
}

void writeFile(const std::string& path, const std::string& bytes) {
    const HANDLE file =
        CreateFileW(gaugehost::wideOf(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

ProgramRun runGaugehost(const std::vector<std::string>& arguments, int seconds) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE outRead, outWrite, errRead, errWrite;
    CreatePipe(&outRead, &outWrite, &inherit, 0);
    CreatePipe(&errRead, &errWrite, &inherit, 0);
    // Both ends were created inheritable, but the child needs just the write ends.
    SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    // With no separate application name passed below, the first quoted word names the program to
    // start.
    std::string command = quoted(gaugehostProgram());
    for (const std::string& argument : arguments) command += " " + quoted(argument);
    PROCESS_INFORMATION process{};
    // CreateProcessW may modify its command line, so it gets a writable buffer.
    std::wstring wide = gaugehost::wideOf(command);
    const BOOL started =
        CreateProcessW(nullptr, wide.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    // The child holds its own copies. While these stayed open the pipes would never report their
    // end, and the joins below would hang.
    CloseHandle(outWrite);
    CloseHandle(errWrite);
    // If the start failed, this returns as it is: exit code -1, not finished, no output.
    ProgramRun run;
    if (started) {
        // Both streams are read during the wait, each on its own thread: a child that fills one
        // pipe blocks until somebody empties it.
        std::thread outReader(drain, outRead, std::ref(run.out)), errReader(drain, errRead, std::ref(run.err));
        // In milliseconds: the default 60 seconds become 60000.
        run.finished = WaitForSingleObject(process.hProcess, DWORD(seconds) * 1000) == WAIT_OBJECT_0;
        if (!run.finished) TerminateProcess(process.hProcess, 99);
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        run.exitCode = int(code);
        // The readers append to `run` by reference, so they must end before it is returned.
        outReader.join();
        errReader.join();
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    CloseHandle(outRead);
    CloseHandle(errRead);
    return run;
}

}  // namespace gaugehost_test
