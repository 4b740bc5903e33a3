// Corrupted copies of the shipped modules, each run through check, inspect and
// render as a user runs them: whatever the bytes say, every run ends within
// its time with a defined exit status, a bounded output, no PNG left behind
// on failure, and never a fault of gaugehost's own; and what check calls
// clean, the others can load and drive.
//
// The copies are made from a seed (GAUGEHOST_MUTATION_SEED, default 9), the
// module's place among the shipped ones and each copy's index alone, so that a
// failure names the copy that shows it; GAUGEHOST_MUTANTS sets how many copies
// of each module (default 60). Each module's copies are split into
// GAUGEHOST_MUTATION_PARTS tests of their own, Shipped/Mutation.*/<module>_<part>
// (part p: the copies whose index modulo the number of parts is p), so that
// they can run side by side.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <tuple>
#include <vector>

#include "core/image/pe_file.h"
#include "gauge_module.h"
#include "program_run.h"
#include "tests/module_facts.h"

namespace gaugehost_test {
namespace {

using gaugehost::PeFile;

const char* const shippedModules[] = {GAUGEHOST_SHIPPED_MODULES};

unsigned long environmentNumber(const char* name, unsigned long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoul(text, nullptr, 0) : fallback;
}

// The stretches of a module file where a corruption tells most, by weight.
struct Region {
    std::size_t from, to;
    int weight;
};

std::vector<Region> regionsOf(const std::string& path, const std::string& bytes) {
    const PeFile file(path);
    const std::uint32_t peHeader = *reinterpret_cast<const std::uint32_t*>(bytes.data() + 0x3C);
    const std::size_t table = peHeader + 4 + sizeof(IMAGE_FILE_HEADER) + sizeof(IMAGE_OPTIONAL_HEADER32);
    std::vector<Region> regions = {{0, table, 20}, {table, table + 40 * file.sections().size(), 10}};
    for (const gaugehost::SectionEntry& section : file.sections()) {
        const std::size_t from = section.rawOffset, to = section.rawOffset + section.rawSize;
        if (section.name == ".data") regions.push_back({from, to, 25});
        if (section.name == ".edata") regions.push_back({from, to, 15});
        if (section.name == ".reloc") regions.push_back({from, to, 3});
        if (section.name == ".rsrc") {
            // The tree comes first; the resources' data (the bitmaps and the version block) after it.
            std::size_t data = to;
            for (const gaugehost::ResourceEntry& entry : file.resources())
                data = std::min<std::size_t>(data, from + entry.rva - section.virtualAddress);
            regions.push_back({from, data, 15});
            regions.push_back({data, to, 10});
        }
    }
    return regions;
}

// One corrupted copy: one to three flips or overwrites in the regions, or a truncation.
std::string mutate(const std::string& original, const std::vector<Region>& regions, std::mt19937& random) {
    std::string bytes = original;
    auto below = [&](std::size_t n) { return n ? std::size_t(random() % n) : 0; };
    if (below(100) < 6) return bytes.substr(0, below(bytes.size()));
    int total = 0;
    for (const Region& region : regions) total += region.weight;
    const std::size_t changes = 1 + below(3);
    for (std::size_t change = 0; change < changes; ++change) {
        int pick = int(below(std::size_t(total)));
        const Region* region = &regions.front();
        for (const Region& r : regions)
            if ((pick -= r.weight) < 0) {
                region = &r;
                break;
            }
        // Half the time on a word boundary, where the records' fields lie.
        std::size_t at = std::min(region->from + below(region->to - region->from), bytes.size() - 4);
        if (below(2)) at &= ~std::size_t(3);
        const std::uint32_t telling[] = {0, 0xFFFFFFFF, 0x7FFFFFF0, 0x80000000, 0x10000000, 0x00400000};
        std::uint32_t word;
        std::memcpy(&word, bytes.data() + at, 4);
        switch (below(4)) {
            case 0: bytes[at] = char(bytes[at] ^ (1 << below(8))); continue;
            case 1: bytes[at] = char(random()); continue;
            case 2: word = telling[below(std::size(telling))]; break;
            default: word ^= 1u << below(32); break;
        }
        std::memcpy(bytes.data() + at, &word, 4);
    }
    return bytes;
}

struct Mutant {
    std::string module;
    unsigned long index;
    std::string path;
};

std::size_t lines(const std::string& text) { return std::size_t(std::count(text.begin(), text.end(), '\n')); }

// The parameters: the module's place in GAUGEHOST_SHIPPED_MODULES, and the part.
class Mutation : public testing::TestWithParam<std::tuple<unsigned long, unsigned long>> {};

TEST_P(Mutation, CorruptedModulesEndInADefinedWayAndNeverFaultTheTool) {
    const unsigned long seed = environmentNumber("GAUGEHOST_MUTATION_SEED", 9);
    const unsigned long perModule = environmentNumber("GAUGEHOST_MUTANTS", 60);
    const std::string folder = scratchFolder();

    const auto [moduleIndex, part] = GetParam();
    const char* module = shippedModules[moduleIndex];
    const std::string path = gauge_test::modulePath(module);
    const std::string original = readFile(path);
    const std::vector<Region> regions = regionsOf(path, original);
    std::vector<Mutant> mutants;
    for (unsigned long index = part; index < perModule; index += GAUGEHOST_MUTATION_PARTS) {
        // Seeded by the module's name, so that a module added leaves the others' copies as they were.
        std::vector<unsigned long> words = {seed, index};
        for (const char* c = module; *c; ++c) words.push_back(static_cast<unsigned char>(*c));
        std::seed_seq mixed(words.begin(), words.end());
        std::mt19937 random(mixed);
        const Mutant mutant{module, index, folder + "\\" + module + "-" + std::to_string(index) + ".gau"};
        writeFile(mutant.path, mutate(original, regions, random));
        mutants.push_back(mutant);
    }

    std::mutex lock;
    std::map<std::string, std::map<int, int>> outcomes;     // command -> exit status -> runs
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t i; (i = next++) < mutants.size();) {
            const Mutant& mutant = mutants[i];
            const std::string png = mutant.path + ".png";
            const struct {
                const char* command;
                std::vector<std::string> arguments;
                std::vector<int> statuses;      // the defined ones for this command
                std::size_t mostLines;
            } runs[] = {
                {"check", {"check", "--timeout", "2", mutant.path}, {0, 1, 2}, 300},
                {"inspect", {"inspect", mutant.path}, {0, 2, 3}, 1500},
                {"render", {"render", mutant.path, "--hotspots", "-o", png}, {0, 2, 3}, 4},
            };
            // One verdict: a module that check calls clean, inspect and render can load and drive.
            int checkStatus = -1;
            for (const auto& run : runs) {
                const ProgramRun result = runGaugehost(run.arguments, 30);
                if (checkStatus < 0) checkStatus = result.exitCode;
                const std::string what = std::string(run.command) + " of " + mutant.module + " mutant " +
                                         std::to_string(mutant.index) + " (GAUGEHOST_MUTATION_SEED=" + std::to_string(seed) +
                                         ")";
                const bool pngLeft = GetFileAttributesA(png.c_str()) != INVALID_FILE_ATTRIBUTES;
                std::remove(png.c_str());
                std::lock_guard<std::mutex> held(lock);
                ++outcomes[run.command][result.finished ? result.exitCode : -1];
                EXPECT_TRUE(result.finished) << what << " did not end within 30 s";
                EXPECT_NE(std::find(run.statuses.begin(), run.statuses.end(), result.exitCode), run.statuses.end())
                    << what << " ended with exit status " << result.exitCode << ":\n" << result.err;
                EXPECT_EQ(result.out.find("gaugehost defect"), std::string::npos) << what << ":\n" << result.out;
                EXPECT_EQ(result.err.find("gaugehost defect"), std::string::npos) << what << ":\n" << result.err;
                EXPECT_LE(lines(result.out) + lines(result.err), run.mostLines) << what << ":\n" << result.out << result.err;
                if (std::string(run.command) == "render") {
                    EXPECT_EQ(pngLeft, result.exitCode == 0) << what;
                }
                if (checkStatus == 0) {
                    EXPECT_EQ(result.exitCode, 0) << what << ", which check calls clean:\n" << result.err;
                }
            }
            std::remove(mutant.path.c_str());
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back(work);
    for (std::thread& thread : threads) thread.join();

    for (const auto& [command, statuses] : outcomes) {
        std::string figures;
        for (auto [status, count] : statuses) figures += " exit " + std::to_string(status) + ": " + std::to_string(count) + ";";
        std::printf("mutants of %s, part %lu of %d, through %s (seed %lu, %lu copies per module):%s\n", module, part,
                    GAUGEHOST_MUTATION_PARTS, command.c_str(), seed, perModule, figures.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Shipped, Mutation,
                         testing::Combine(testing::Range(0ul, (unsigned long)std::size(shippedModules)),
                                          testing::Range(0ul, (unsigned long)GAUGEHOST_MUTATION_PARTS)),
                         [](const auto& info) {
                             return gauge_test::testName({.module = shippedModules[std::get<0>(info.param)]}) + "_" +
                                    std::to_string(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace gaugehost_test
