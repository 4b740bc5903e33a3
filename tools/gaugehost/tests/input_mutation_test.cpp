// Corrupted copies of the files gaugehost reads (a flight, a layout, a
// variables file), each run through the command that reads it as a user
// runs it: whatever the bytes say, every run ends within its time with exit
// status 0, 1 or 2, a few short lines on stderr with no control byte, a
// refusal that names the file, and no PNG or other file left behind on a
// refusal.
//
// The copies are made from a seed (GAUGEHOST_MUTATION_SEED, default 9) and
// each copy's index alone, so that a failure names the copy that shows it;
// GAUGEHOST_INPUT_MUTANTS sets how many copies of each kind (default 200).
// Each kind's copies are run in GAUGEHOST_INPUT_PARTS tests of their own,
// Parts/InputMutation.<kind>/<part>, each taking every such copy from its
// part's index on, so that they can run side by side.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "gauge_module.h"
#include "program_run.h"

namespace gaugehost_test {
namespace {

const char* const shippedModules[] = {GAUGEHOST_SHIPPED_MODULES};

unsigned long environmentNumber(const char* name, unsigned long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoul(text, nullptr, 0) : fallback;
}

using Random = std::mt19937;

std::size_t below(Random& random, std::size_t n) { return n ? std::size_t(random() % n) : 0; }

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// One corrupted copy: one to three changes of bytes, lines or numbers, the
// kind a broken editor, a cut download or a hostile hand makes.
std::string mutate(const std::string& original, Random& random) {
    static const char telling[] = {'\0', '\r', '\n', ',', '"', '\\', '\x1A', '\x1B', '\x7F', '\xFF', '\xC3', '\xE9',
                                   '-',  'e',  '9',  '0', '{', '}',  '[',    ']',    ':',    '#',    ' ',    '\t'};
    static const char* const numbers[] = {"1e308", "-1e308", "nan", "inf", "0x", "0xFFFFFFFF", "4294967296", "-0",
                                          "061",   "1e-320", "",    "+",   "9999999999999999999999", "0x1p3"};
    std::string bytes = original;
    const std::size_t changes = 1 + below(random, 3);
    for (std::size_t change = 0; change < changes; ++change) {
        if (bytes.empty()) bytes = " ";
        const std::size_t at = below(random, bytes.size());
        std::vector<std::string> lines = linesOf(bytes);
        const std::size_t line = below(random, lines.size());
        switch (below(random, 10)) {
            case 0: bytes[at] = char(bytes[at] ^ (1 << below(random, 8))); break;
            case 1: bytes[at] = telling[below(random, std::size(telling))]; break;
            case 2: bytes.insert(at, 1, telling[below(random, std::size(telling))]); break;
            case 3: bytes.erase(at, 1 + below(random, 16)); break;
            case 4: bytes.resize(below(random, bytes.size())); break;
            case 5: {
                // A long run: a huge cell, token, key or name.
                const char runOf[] = {'9', '0', 'a', ' ', ',', '\xC3'};
                bytes.insert(at, 1000 + below(random, 200000), runOf[below(random, std::size(runOf))]);
                break;
            }
            case 6: {
                // A number, or where one starts, replaced by a telling one.
                std::size_t from = bytes.find_first_of("0123456789", at);
                if (from == std::string::npos) from = at;
                const std::size_t to = std::min(bytes.find_first_not_of("0123456789.x", from), bytes.size());
                bytes.replace(from, to - from, numbers[below(random, std::size(numbers))]);
                break;
            }
            case 7:
                // A line many times over: many rows, gauges or variables.
                lines.insert(lines.begin() + long(line), 10 + below(random, 300), lines[line]);
                bytes = joined(lines);
                break;
            case 8:
                lines.erase(lines.begin() + long(line));
                bytes = joined(lines);
                break;
            default:
                std::swap(lines[line], lines[below(random, lines.size())]);
                bytes = joined(lines);
                break;
        }
    }
    return bytes;
}

std::size_t lineCount(const std::string& text) { return std::size_t(std::count(text.begin(), text.end(), '\n')); }

bool hasControlByte(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return (c < 0x20 && c != '\n') || c == 0x7F; });
}

bool isText(const std::string& bytes) {
    const bool utf8 = bytes.empty() || MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), int(bytes.size()), nullptr, 0);
    return utf8 && std::none_of(bytes.begin(), bytes.end(), [](unsigned char c) {
               return (c < 0x20 && c != '\n' && c != '\r' && c != '\t') || c == 0x7F;
           });
}

std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// One kind of file: where its mutants go, the valid file they come from,
// and the run that reads a mutant and what it may print.
struct Kind {
    const char* name;
    std::string folder, original, extension;
    std::function<std::vector<std::string>(const std::string& file, const std::string& png)> arguments;
    std::size_t mostStderrLines;
    bool writesPng;
    // Whether only UTF-8 text without control bytes but line ends and tabs may be read.
    bool onlyText = false;
    // A refusal that need not name the file (a fault found once the file was read).
    std::vector<std::string> otherRefusals;
};

void runMutants(const Kind& kind, unsigned long part) {
    const unsigned long seed = environmentNumber("GAUGEHOST_MUTATION_SEED", 9);
    const unsigned long count = environmentNumber("GAUGEHOST_INPUT_MUTANTS", 200);
    const std::vector<std::string> before = filesIn(kind.folder);
    std::mutex lock;
    std::map<std::string, int> outcomes;        // verdict -> runs
    std::atomic<unsigned long> next{0};
    auto work = [&] {
        for (unsigned long index; (index = part + GAUGEHOST_INPUT_PARTS * next++) < count;) {
            std::seed_seq mixed{seed, (unsigned long)kind.name[0], index};
            Random random(mixed);
            const std::string base = "mutant-" + std::to_string(index);
            const std::string file = kind.folder + "\\" + base + kind.extension, png = kind.folder + "\\" + base + ".png";
            const std::string bytes = mutate(kind.original, random);
            writeFile(file, bytes);
            const ProgramRun run = runGaugehost(kind.arguments(file, png), 30);
            const bool pngLeft = GetFileAttributesA(png.c_str()) != INVALID_FILE_ATTRIBUTES;
            std::remove(png.c_str());
            std::remove(file.c_str());

            const std::string what = std::string(kind.name) + " mutant " + std::to_string(index) +
                                     " (GAUGEHOST_MUTATION_SEED=" + std::to_string(seed) + ")";
            std::lock_guard<std::mutex> held(lock);
            const bool refusedLater = std::any_of(kind.otherRefusals.begin(), kind.otherRefusals.end(),
                                                  [&](const std::string& refusal) { return run.err.find(refusal) != std::string::npos; });
            ++outcomes[!run.finished ? "not ended" : "exit " + std::to_string(run.exitCode) + (refusedLater ? " after reading" : "")];
            EXPECT_TRUE(run.finished) << what << " did not end within 30 s";
            EXPECT_TRUE(run.exitCode == 0 || run.exitCode == 1 || run.exitCode == 2)
                << what << " ended with exit status " << run.exitCode << ":\n" << run.err;
            EXPECT_EQ(run.out, "") << what;
            EXPECT_LE(lineCount(run.err), kind.mostStderrLines) << what << ":\n" << run.err;
            EXPECT_LE(run.err.size(), 1200 * kind.mostStderrLines) << what;
            for (const std::string& line : linesOf(run.err)) EXPECT_LE(line.size(), 1200u) << what << ": " << line.substr(0, 300);
            EXPECT_FALSE(hasControlByte(run.err)) << what << ":\n" << run.err;
            if (run.exitCode == 2) {
                EXPECT_TRUE(refusedLater || run.err.find(base + kind.extension) != std::string::npos)
                    << what << " was refused without naming it:\n" << run.err;
            }
            if (kind.onlyText && (run.exitCode == 0 || refusedLater)) {
                EXPECT_TRUE(isText(bytes)) << what << " was read though it is not UTF-8 text without control bytes";
            }
            if (kind.writesPng) {
                EXPECT_EQ(pngLeft, run.exitCode == 0 || run.exitCode == 1) << what << ":\n" << run.err;
            }
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back(work);
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(filesIn(kind.folder), before) << "files left behind";

    std::string figures;
    for (const auto& [verdict, runs] : outcomes) figures += " " + verdict + ": " + std::to_string(runs) + ";";
    std::printf("%s mutants, part %lu of %d (seed %lu, %lu in all):%s\n", kind.name, part, GAUGEHOST_INPUT_PARTS, seed,
                count, figures.c_str());
}

// A folder of the kind's own in the scratch folder.
std::string folderFor(const char* kind) {
    const std::string folder = scratchFolder() + "\\" + kind;
    std::filesystem::create_directories(folder);
    return folder;
}

const std::string firstModule = shippedModules[0];

class InputMutation : public testing::TestWithParam<unsigned long> {};

TEST_P(InputMutation, Flights) {
    runMutants({.name = "flight",
                .folder = folderFor("flights"),
                .original = readFile(GAUGEHOST_EXAMPLE_FLIGHT),
                .extension = ".csv",
                .arguments = [](const std::string& file, const std::string& png) -> std::vector<std::string> {
                    return {"render", gauge_test::modulePath(firstModule), "--flight", file, "--at", "62", "-o", png};
                },
                .mostStderrLines = 1,
                .writesPng = true},
               GetParam());
}

TEST_P(InputMutation, Layouts) {
    const std::string folder = folderFor("layouts");
    std::string original = "{\n  \"gauges\": [";
    for (std::size_t i = 0; i < std::size(shippedModules) && i < 3; ++i) {
        const std::string module = std::string(shippedModules[i]) + ".gau";
        writeFile(folder + "\\" + module, readFile(gauge_test::modulePath(shippedModules[i])));
        original += std::string(i ? "," : "") + "\n    {\"module\": \"" + module + "\", \"x\": " + std::to_string(i * 150) +
                    ", \"y\": " + std::to_string(i * 7) + "}";
    }
    original += "\n  ],\n  \"zoom\": 2\n}\n";
    runMutants({.name = "layout",
                .folder = folder,
                .original = original,
                .extension = ".json",
                .arguments = [](const std::string& file, const std::string& png) -> std::vector<std::string> {
                    return {"render", "--layout", file, "-o", png};
                },
                .mostStderrLines = 6,
                .writesPng = true,
                .otherRefusals = {"too large to draw", "too many to draw"}},
               GetParam());
}

TEST_P(InputMutation, VariablesFiles) {
    // Serve reads its variables before the feed's port, so a port out of
    // range ends every run before it listens.
    runMutants({.name = "variables",
                .folder = folderFor("variables"),
                .original = "# token low high unit name\n61 0 3064 - speed\n73 0 3000 m height\n\n"
                            "329 0 16383 - flap handle\r\n0x100 -5 5.5 m/s climb rate\n2 0 256000 1/256\xC2\xB0m ground\n",
                .extension = ".txt",
                .arguments = [](const std::string& file, const std::string&) -> std::vector<std::string> {
                    return {"serve", gauge_test::modulePath(firstModule), "--variables", file, "--feed", "udp:0"};
                },
                .mostStderrLines = 1,
                .writesPng = false,
                .onlyText = true,
                .otherRefusals = {"--feed PORT \"0\" is out of range (1 to 65535)"}},
               GetParam());
}

INSTANTIATE_TEST_SUITE_P(Parts, InputMutation, testing::Range(0ul, (unsigned long)GAUGEHOST_INPUT_PARTS));

}  // namespace
}  // namespace gaugehost_test
