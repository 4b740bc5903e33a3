#include "core/check/validate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "core/base/host_error.h"
#include "core/base/user_text.h"
#include "core/base/whole_file.h"
#include "core/draw/bitmap.h"
#include "core/host/element_tree.h"
#include "core/host/host_services.h"
#include "core/host/loaded_module.h"
#include "core/host/mouse_table.h"
#include "core/image/version_block.h"
#include "core/run/guard.h"
#include "core/session/gauge_session.h"

namespace gaugehost {

using namespace panel;

namespace {

// Reduces an address to the 32-bit word in which service calls record their arguments, so the two
// can be compared.
u32 word(const void* address) { return static_cast<u32>(reinterpret_cast<std::uintptr_t>(address)); }

// Whether a w x h area at (x, y) lies inside a width x height one, in arithmetic that cannot overflow.
bool inside(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h, std::int64_t width, std::int64_t height) {
    // The far edge may touch the border: an area 10 wide at x = 90 fits a width of 100, one at x =
    // 91 does not.
    return x >= 0 && y >= 0 && w >= 0 && h >= 0 && x + w <= width && y + h <= height;
}

bool overlap(const Box& a, const Box& b) {
    // Spans exclude their far end, so boxes that merely touch do not overlap: one from 0 with
    // width 10 and one from 10 with width 5 fail on 10 < 10. Widening to 64 bits keeps the sums
    // from overflowing.
    auto span = [](std::int64_t from, std::int64_t length, std::int64_t otherFrom, std::int64_t otherLength) {
        return from < otherFrom + otherLength && otherFrom < from + length;
    };
    return a.width > 0 && a.height > 0 && b.width > 0 && b.height > 0 && span(a.x, a.width, b.x, b.width) &&
           span(a.y, a.height, b.y, b.height);
}

class Validation {
public:
    // Both arguments are kept as references and must outlive this object.
    Validation(const LoadedModule& module, const FindingSink& report) : module_(module), report_(report) {}

    void run() {
        checkExports();
        checkDirectories();
        checkEntryPoint();
        checkVersionBlock();
        checkLanguages();
        std::string problem;
        ImportEntry* entry = servicesEntry(module_, &problem);
        if (!entry) find(RuleId::Imports, problem, module_.importTable(), "ImportTable");
        checkImportEntries(module_.imports());
        const Linkage& linkage = *module_.linkage();
        checking("Linkage", &linkage);
        if (linkage.moduleId != moduleIdentifier)
            find(RuleId::Linkage, "Linkage's moduleId is " + hex(linkage.moduleId) + "; the host expects 0x13", &linkage, "Linkage");
        expectCode(reinterpret_cast<const void*>(linkage.onModuleInit), "Linkage's onModuleInit");
        expectCode(reinterpret_cast<const void*>(linkage.onModuleDeinit), "Linkage's onModuleDeinit");

        GaugeList gauges = listGauges(module_);
        for (const std::string& p : gauges.problems) find(RuleId::Linkage, p);
        if (gauges.gauges.size() > 1)
            find(RuleId::Linkage, "Linkage lists " + std::to_string(gauges.gauges.size()) +
                                      " gauge headers; a module carries one gauge", &linkage, "Linkage");
        expectWritable(&linkage, offsetof(Linkage, gauges) + (gauges.gauges.size() + 1) * sizeof(GaugeHeader*),
                       "Linkage");
        if (linkage.reserved[0] | linkage.reserved[1] | linkage.reserved[2])
            find(RuleId::Fields, "Linkage's reserved words are not zero", &linkage, "Linkage");

        checkModuleRoutines(linkage);
        const bool canBind = entry && LoadedModule::writable(&entry->services, sizeof entry->services);
        for (GaugeHeader* gauge : gauges.gauges) checkGauge(*gauge, canBind ? entry : nullptr, gauges.gauges.size() > 1);
    }

private:
    // A finding about `record` at `where`; by default about the record being checked now.
    void find(RuleId rule, const std::string& message, const void* where = nullptr,
              const std::string& record = "") {
        // The current address is used only together with the current record. A caller that names
        // another record without an address gets a finding without an offset, not one that points
        // at the wrong place.
        if (record.empty()) where = where ? where : checking_.where;
        std::optional<std::uint32_t> offset;
        // Only addresses inside the image have an offset; host memory or a stray pointer leaves it
        // empty.
        if (where && module_.inImage(where, 1)) offset = module_.rva(where);
        report_({rule, prefix_ + message, record.empty() ? checking_.record : record, offset});
    }

    struct Location {
        std::string record;
        const void* where = nullptr;
    };
    void checking(const std::string& record, const void* where) { checking_ = {record, where}; }

    void expectWritable(const void* address, std::size_t size, const std::string& what) {
        if (!LoadedModule::writable(address, size))
            find(RuleId::Memory, what + " lies in read-only memory; the host writes into its records");
    }

    void expectCode(const void* routine, const std::string& what) {
        // NULL has its own message because there is no address to describe.
        if (!routine)
            find(RuleId::Routines, what + " is NULL");
        else if (!module_.executable(routine))
            find(RuleId::Routines, what + " (" + module_.describe(routine) + ") does not lie in the module's code");
    }

    void checkExports() {
        const PeFile& file = module_.file();
        for (const ExportEntry& entry : file.exports()) {
            const DWORD expected = entry.name == "ImportTable" ? 1 : entry.name == "Linkage" ? 2 : 0;
            if (!expected)
                find(RuleId::Exports, "the module also exports " +
                                          (entry.name.empty() ? "ordinal " + std::to_string(entry.ordinal) : "\"" + printable(entry.name) + "\"") +
                                          "; a module exports ImportTable and Linkage alone",
                     nullptr, "exports");
            else if (entry.ordinal != expected)
                find(RuleId::Exports, entry.name + " is exported as ordinal " + std::to_string(entry.ordinal) +
                                    "; the host expects ordinal " + std::to_string(expected),
                     nullptr, entry.name);
        }
        // The export directory carries the file's name, as the folder holds it.
        std::string base = file.path().substr(file.path().find_last_of("\\/") + 1);
        WIN32_FIND_DATAW found;
        if (HANDLE search = FindFirstFileW(wideOf(file.path()).c_str(), &found); search != INVALID_HANDLE_VALUE) {
            base = utf8Of(found.cFileName);
            FindClose(search);
        }
        if (file.exportName() != base)
            find(RuleId::ExportName, "the export directory names the module \"" + printable(file.exportName()) +
                                    "\", not \"" + printable(base) + "\" as its file does");
    }

    const IMAGE_NT_HEADERS32& ntHeaders() const {
        auto* base = reinterpret_cast<const BYTE*>(module_.handle());
        return *reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
    }
    template <class T>
    const T* mapped(DWORD rva) const {
        auto* at = reinterpret_cast<const T*>(reinterpret_cast<const BYTE*>(module_.handle()) + rva);
        return module_.inImage(at, sizeof(T)) ? at : nullptr;
    }

    // What the directories say of the file: it imports nothing, and it is the
    // same from build to build (no stamps, no debug directory, its own checksum).
    void checkDirectories() {
        const IMAGE_NT_HEADERS32& nt = ntHeaders();
        const auto& directories = nt.OptionalHeader.DataDirectory;
        for (auto [index, what] : {std::pair{IMAGE_DIRECTORY_ENTRY_IMPORT, "an import directory"},
                                   std::pair{IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT, "a delay-import directory"},
                                   std::pair{IMAGE_DIRECTORY_ENTRY_TLS, "thread-local storage"}})
            if (directories[index].VirtualAddress || directories[index].Size)
                find(RuleId::File, "the module has " + std::string(what) + "; a module imports nothing and keeps no thread-local storage",
                     nullptr, "file header");
        auto stamped = [&](DWORD stamp, const std::string& where) {
            if (stamp) find(RuleId::Stamps, where + " carries the time stamp " + hex(stamp) + "; a module carries none", nullptr, where);
        };
        stamped(nt.FileHeader.TimeDateStamp, "the file header");
        if (auto* exports = mapped<IMAGE_EXPORT_DIRECTORY>(directories[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress))
            stamped(exports->TimeDateStamp, "the export directory");
        if (const DWORD resources = directories[IMAGE_DIRECTORY_ENTRY_RESOURCE].VirtualAddress) {
            std::vector<DWORD> pending = {0};   // the directories below the resource root, as offsets
            for (std::size_t i = 0; i < pending.size() && i < 4096; ++i) {
                auto* directory = mapped<IMAGE_RESOURCE_DIRECTORY>(resources + pending[i]);
                if (!directory) continue;
                if (directory->TimeDateStamp) {
                    stamped(directory->TimeDateStamp, "a resource directory");
                    break;
                }
                auto* entries = reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY_ENTRY*>(directory + 1);
                const int count = directory->NumberOfNamedEntries + directory->NumberOfIdEntries;
                if (!module_.inImage(entries, count * sizeof *entries)) continue;
                for (int e = 0; e < count; ++e)
                    if (entries[e].DataIsDirectory) pending.push_back(entries[e].OffsetToDirectory);
            }
        }
        if (directories[IMAGE_DIRECTORY_ENTRY_DEBUG].Size)
            find(RuleId::Stamps, "the module has a debug directory; a module carries none", nullptr, "file header");
        const Bytes& bytes = module_.file().bytes();
        const std::size_t checksumAt = reinterpret_cast<const BYTE*>(&nt.OptionalHeader.CheckSum) -
                                       reinterpret_cast<const BYTE*>(module_.handle());
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < bytes.size(); i += 2) {
            if (i >= checksumAt && i < checksumAt + 4) continue;
            sum += bytes.data()[i] | (i + 1 < bytes.size() ? bytes.data()[i + 1] << 8 : 0);
            sum = (sum & 0xFFFF) + (sum >> 16);
        }
        const DWORD checksum = DWORD((sum & 0xFFFF) + bytes.size());
        if (nt.OptionalHeader.CheckSum != checksum)
            find(RuleId::Stamps, "the checksum is " + hex(nt.OptionalHeader.CheckSum) + ", not " + hex(checksum) + ", that of the file's bytes",
                 nullptr, "file header");
    }

    // DllMain as Windows may call it: success for every reason, the ones
    // Windows sends and any other.
    void checkEntryPoint() {
        auto* base = reinterpret_cast<const BYTE*>(module_.handle());
        const DWORD rva = ntHeaders().OptionalHeader.AddressOfEntryPoint;
        using Entry = int(__stdcall*)(void*, u32, void*);
        auto entry = reinterpret_cast<Entry>(const_cast<BYTE*>(base) + rva);
        if (!rva || !module_.executable(reinterpret_cast<const void*>(entry))) {
            find(RuleId::Load, "the module has no DllMain in its code (entry point " + hex(rva) + ")", nullptr, "DllMain");
            return;
        }
        const std::pair<u32, const char*> reasons[] = {{0, "process detach"}, {1, "process attach"}, {2, "thread attach"},
                                                       {3, "thread detach"}, {7, "an unknown reason"}, {0xFFFFFFFF, "an unknown reason"}};
        for (auto [reason, meaning] : reasons) {
            const std::string called = "DllMain for reason " + std::to_string(reason) + " (" + meaning + ")";
            if (int answer = guarded(called, entry, (void*)module_.handle(), reason, (void*)nullptr); answer != 1)
                find(RuleId::Load, called + " answers " + std::to_string(answer) + "; a module answers TRUE (1) for every reason",
                     reinterpret_cast<const void*>(entry), "DllMain");
        }
    }

    // Every entry before the zero pair, as the host reads them: each asks for
    // a service once and leaves its services word for the host to fill. One
    // finding for each kind of surprise, naming the first entries that show it.
    void checkImportEntries(const ImportWalk& walk) {
        // Without the zero pair the table has no known end, so its entries are not judged.
        if (!walk.end) return;
        // Gathers the entries that share one kind of surprise. The first one's address becomes the
        // finding's offset, and the texts are joined into its message.
        struct Listed {
            std::vector<std::string> entries;
            const ImportEntry* first = nullptr;
            void add(const ImportEntry& entry, const std::string& text) {
                if (!first) first = &entry;
                entries.push_back(text);
            }
            // The verb follows the number of entries: one gives "ImportTable entry 2 asks", two
            // give "ImportTable entry 2, entry 3 ask". Beyond three, someOf names the first three
            // and counts the rest.
            std::string named(const char* one, const char* many) const {
                return "ImportTable " + someOf(entries) + (entries.size() == 1 ? one : many);
            }
        } unknown, again, filled;
        for (std::size_t index = 0; index < walk.count; ++index) {
            const ImportEntry& entry = walk.entries[index];
            const std::string name = "entry " + std::to_string(index);
            const std::string withService = name + " (service " + hex(entry.serviceId) + ")";
            // The entry chosen by the walk is recognised by its address, so another one with the
            // same service id counts as a repeat.
            if (entry.serviceId != panelServicesId)
                unknown.add(entry, withService);
            else if (&entry != walk.services)
                again.add(entry, name);
            // Tested apart from the service id, so one entry can appear both as unknown and as
            // already filled.
            if (entry.services) filled.add(entry, withService);
        }
        if (unknown.first)
            find(RuleId::ImportService, unknown.named(" asks for a service", " ask for services") +
                                       " that gaugehost does not know (the host serves 0x0F)",
                 unknown.first, "ImportTable");
        if (again.first)
            find(RuleId::ImportService, again.named(" asks", " ask") + " again for the panel services; gaugehost fills entry " +
                                       std::to_string(walk.services - walk.entries) + " only",
                 again.first, "ImportTable");
        if (filled.first)
            find(RuleId::Imports, filled.named(" has", " have") +
                                " a services word that is not zero at load, where the host expects zero (is the zero "
                                "pair that ends the table missing?)",
                 filled.first, "ImportTable");
        // One more than the count, to include the closing zero pair.
        expectWritable(walk.entries, (walk.count + 1) * sizeof(ImportEntry), "ImportTable");
    }

    void checkVersionBlock() {
        const PeFile& file = module_.file();
        const ResourceEntry* found = nullptr;
        for (const ResourceEntry& entry : file.resources())
            if (entry.type == std::uintptr_t(RT_VERSION)) {
                if (entry.named || entry.id != 1)
                    find(RuleId::Version, "a version block lies under resource " + (entry.named ? entry.name : std::to_string(entry.id)) +
                                        "; the host reads the one under id 1");
                else if (!found)
                    found = &entry;
            }
        if (!found) {
            find(RuleId::Version, "the module has no version block under resource id 1", nullptr, "version block");
            return;
        }
        const VersionBlock block = readVersionBlock(file.resourceBytes(*found));
        for (const std::string& problem : block.problems) find(RuleId::Version, problem, nullptr, "version block");
        if (block.problems.empty())
            for (const std::string& problem : versionProblems(block)) find(RuleId::Version, problem, nullptr, "version block");
    }

    // Where the version block departs from the one every module carries.
    static std::vector<std::string> versionProblems(const VersionBlock& block) {
        std::vector<std::string> problems;
        const VersionBlock::FixedInfo& f = block.fixed;
        auto expect = [&](std::uint32_t value, std::uint32_t wanted, const char* field) {
            if (value != wanted) problems.push_back("the version block's " + std::string(field) + " is " + hex(value) + ", not " + hex(wanted));
        };
        if (block.hasFixedInfo) {
            if (f.fileVersionHigh != f.productVersionHigh || f.fileVersionLow != f.productVersionLow)
                problems.push_back("the version block's file version is not its product version");
            expect(f.fileVersionLow & 0xFFFF, 0, "fourth version number");
            expect(f.flagsMask, 0x3F, "flags mask");
            expect(f.flags, 0, "flags");
            expect(f.os, 0x10004, "operating system");
            expect(f.type, 1, "file type");
            expect(f.subtype, 0, "file subtype");
            expect(f.dateHigh | f.dateLow, 0, "date");
        }
        if (block.translations != std::vector<std::uint32_t>{0x04B00409})
            problems.push_back("the version block's translations are not the one pair 0x0409, 1200");
        const VersionBlock::StringTable* table = nullptr;
        for (const VersionBlock::StringTable& t : block.tables)
            if (t.key == "040904b0") table = &t;
        if (block.tables.size() != 1 || !table) {
            problems.push_back("the version block holds " + std::to_string(block.tables.size()) +
                               " string tables; a module holds one, \"040904b0\"");
            return problems;
        }
        auto value = [&](const std::string& name) -> std::optional<std::string> {
            for (const auto& [key, text] : table->strings)
                if (key == name) return text;
            return std::nullopt;
        };
        const std::string version = std::to_string(f.fileVersionHigh >> 16) + "." + std::to_string(f.fileVersionHigh & 0xFFFF) +
                                    "." + std::to_string(f.fileVersionLow >> 16);
        const std::pair<const char*, std::optional<std::string>> strings[] = {
            {"FileDescription", "Flight Simulator 98 Gauge"}, {"FileVersion", version}, {"ProductVersion", version},
            {"ProductName", std::nullopt}, {"CompanyName", std::nullopt}, {"LegalCopyright", std::nullopt}};
        for (const auto& [name, wanted] : strings) {
            const std::optional<std::string> text = value(name);
            if (!text || text->empty())
                problems.push_back("the version block has no " + std::string(name));
            else if (wanted && *text != *wanted)
                problems.push_back("the version block's " + std::string(name) + " is \"" + *text + "\", not \"" + *wanted + "\"");
        }
        return problems;
    }

    // A module files its bitmaps and its version block under one language.
    void checkLanguages() {
        std::vector<std::uint16_t> languages;
        for (const ResourceEntry& entry : module_.file().resources())
            if (std::find(languages.begin(), languages.end(), entry.language) == languages.end()) languages.push_back(entry.language);
        if (languages.size() > 1) {
            std::string listed;
            for (std::size_t i = 0; i < languages.size(); ++i)
                listed += (i ? (i + 1 == languages.size() ? " and " : ", ") : "") + std::to_string(languages[i]);
            find(RuleId::Bitmap, "the module files its resources under languages " + listed +
                                     "; a module files them under one", nullptr, "resources");
        }
    }

    // onModuleInit and onModuleDeinit do nothing, however often called: neither
    // Linkage nor the ImportTable's first entry changes.
    void checkModuleRoutines(const Linkage& linkage) {
        if (!module_.executable(reinterpret_cast<const void*>(linkage.onModuleInit)) ||
            !module_.executable(reinterpret_cast<const void*>(linkage.onModuleDeinit)))
            return;
        ImportTable* imports = module_.importTable();
        Linkage before;
        ImportEntry importsBefore;
        std::memcpy(&before, &linkage, sizeof before);
        std::memcpy(&importsBefore, imports, sizeof importsBefore);
        for (int round = 0; round < 2; ++round) {
            guarded("onModuleDeinit", linkage.onModuleDeinit);
            guarded("onModuleInit", linkage.onModuleInit);
        }
        if (std::memcmp(&before, &linkage, sizeof before) || std::memcmp(&importsBefore, imports, sizeof importsBefore))
            find(RuleId::Lifecycle, "onModuleInit or onModuleDeinit changes Linkage or the ImportTable; both do nothing",
                 &linkage, "Linkage");
    }

    void checkGauge(GaugeHeader& gauge, ImportEntry* entry, bool named) {
        if (named) prefix_ = "gauge at " + module_.describe(&gauge) + ": ";
        checking("the gauge header", &gauge);
        expectWritable(&gauge, sizeof gauge, "the gauge header");
        if (gauge.version != gaugeHeaderVersion)
            find(RuleId::Header, "the gauge header's version is " + std::to_string(gauge.version) + "; the host expects 610");
        std::string name;
        if (!module_.string(gauge.name, longestGaugeName, &name))
            find(RuleId::Header, "the gauge's name is not a zero-terminated string of at most " + std::to_string(longestGaugeName) +
                               " bytes in the module", &gauge, "the gauge header");
        if (gauge.reserved) find(RuleId::Fields, "the gauge header's reserved word is " + hex(gauge.reserved) + ", not 0");
        for (u32 word : gauge.hostWords)
            if (word) {
                find(RuleId::Fields, "the gauge header's host words are not zero at load");
                break;
            }
        const GaugeRoutines& r = gauge.routines;
        const std::pair<const void*, const char*> routines[] = {
            {(const void*)r.onQuery, "onQuery"}, {(const void*)r.onInstall, "onInstall"},
            {(const void*)r.onInitialize, "onInitialize"}, {(const void*)r.onUpdate, "onUpdate"},
            {(const void*)r.onGenerate, "onGenerate"}, {(const void*)r.onDraw, "onDraw"}, {(const void*)r.onKill, "onKill"}};
        bool routinesSound = true;
        for (auto [routine, name] : routines) {
            if (!routine || !module_.executable(routine)) routinesSound = false;
            expectCode(routine, name);
        }

        tree_ = walkTree(module_, gauge);
        for (const std::string& p : tree_.problems) find(RuleId::Tree, p);
        if (module_.inImage(gauge.elementList, sizeof(ElementList)))
            expectWritable(gauge.elementList, sizeof(ElementList), "the element list");
        checkElements(gauge);

        if (!entry) {
            find(RuleId::Lifecycle, "the routines were not run: the host cannot write its services address");
        } else if (routinesSound && !tree_.elements.empty()) {
            driveLifecycle(gauge, *entry);
        }
        prefix_.clear();
    }

    void checkElements(const GaugeHeader& gauge) {
        std::optional<Picture> background;
        int width = 0, height = 0;
        for (const Element& element : tree_.elements) {
            const ElementHeader& header = *element.header;
            const std::string name = nameOf(header);
            checking(name, &header);
            expectWritable(&header, element.size, name);
            if (header.children)
                expectWritable(header.children, (element.childCount + 1) * sizeof(ElementHeader*), "children list of " + name);
            if (header.failures)
                expectWritable(header.failures, (element.failureCount + 1) * sizeof(FailureEntry), "failure list of " + name);
            if (header.gauge != &gauge) find(RuleId::Tree, name + " points to gauge " + module_.describe(header.gauge) + ", not to its own header");
            checkFields(element);

            auto bitmap = findBitmap(module_, int(header.resourceId));
            if (!bitmap) {
                find(RuleId::Bitmap, name + ": no bitmap resource " + resourceIdText(header.resourceId));
                continue;
            }
            if (std::string problem = conventionProblem(*bitmap); !problem.empty()) {
                find(RuleId::Bitmap, "bitmap " + resourceIdText(header.resourceId) + " " + problem);
                continue;
            }
            const BITMAPINFOHEADER& info = bitmap->info();
            if (element.depth == 0) {
                width = info.biWidth;
                height = info.biHeight;
                background = decode(*bitmap);
            }
            const bool windowed = header.kind == ElementKind::MovingImage || header.kind == ElementKind::Sprite;
            auto window = findBitmap(module_, int(header.resourceId + windowBitmapOffset));
            const std::string windowId = resourceIdText(header.resourceId + windowBitmapOffset);
            int areaWidth = info.biWidth, areaHeight = info.biHeight;
            if (!windowed) {
                if (window) find(RuleId::Bitmap, name + " has a bitmap at id + 3 (" + windowId + "), which only moving images and sprites carry");
            } else if (!window) {
                find(RuleId::Bitmap, name + " has no window bitmap at id + 3 (" + windowId + ")");
                continue;
            } else if (std::string problem = conventionProblem(*window); !problem.empty()) {
                find(RuleId::Bitmap, "window bitmap " + windowId + " " + problem);
                continue;
            } else {
                areaWidth = window->info().biWidth;
                areaHeight = window->info().biHeight;
                if (areaWidth > info.biWidth || areaHeight > info.biHeight)
                    find(RuleId::Bitmap, "window bitmap " + windowId + " (" + std::to_string(areaWidth) + " x " + std::to_string(areaHeight) +
                                       ") is larger than the image it shows (" + std::to_string(info.biWidth) + " x " +
                                       std::to_string(info.biHeight) + ")");
            }
            if (element.depth > 0 && background &&
                !inside(header.position.x, header.position.y, areaWidth, areaHeight, width, height))
                find(RuleId::Bitmap, name + " at (" + std::to_string(header.position.x) + ", " + std::to_string(header.position.y) +
                                   "), " + std::to_string(areaWidth) + " x " + std::to_string(areaHeight) +
                                   ", does not lie inside the background");
        }
        backgroundWidth_ = width;
        backgroundHeight_ = height;
    }

    // Why a bitmap breaks the resource conventions: what the host cannot draw,
    // then an image size other than stride x height, important colours other
    // than 256 or 0, bytes beyond the rows, or a palette entry whose fourth byte is not 0.
    static std::string conventionProblem(const BitmapResource& bitmap) {
        if (std::string problem = bitmapProblem(bitmap); !problem.empty()) return problem;
        const BITMAPINFOHEADER& info = bitmap.info();
        const std::uint64_t pixels = (std::uint64_t(info.biWidth) + 3) / 4 * 4 * std::uint64_t(info.biHeight);
        if (info.biSizeImage != pixels)
            return "gives image size " + std::to_string(info.biSizeImage) + "; the conventions want row stride x height, " +
                   std::to_string(pixels);
        if (info.biClrImportant != 0 && info.biClrImportant != 256)
            return "gives " + std::to_string(info.biClrImportant) + " important colours, not 256 or 0";
        if (bitmap.size != 40 + 256 * 4 + pixels)
            return "holds " + std::to_string(bitmap.size - (40 + 256 * 4 + pixels)) + " bytes after its rows";
        auto* palette = reinterpret_cast<const RGBQUAD*>(bitmap.bytes + 40);
        for (int i = 0; i < 256; ++i)
            if (palette[i].rgbReserved)
                return "has palette entry " + std::to_string(i) + " with fourth byte " + std::to_string(palette[i].rgbReserved) + ", not 0";
        return {};
    }

    // What the host reads as flags, or fills itself, as it expects it at load.
    void checkFields(const Element& element) {
        const ElementHeader& header = *element.header;
        const std::string name = nameOf(header);
        if (!(header.imageFlags & 1u))
            find(RuleId::Fields, name + " has imageFlags " + hex(header.imageFlags) + "; the host expects bit 0 set in every element");
        if (header.previousElement || header.instrumentFlags || header.reserved)
            find(RuleId::Fields, name + ": previousElement, instrumentFlags and reserved are not all zero");
        if (element.depth > 0) return;
        if (header.resourceId != 0x1000 || header.position.x || header.position.y)
            find(RuleId::Fields, "the root " + name + " lies at (" + std::to_string(header.position.x) + ", " +
                                 std::to_string(header.position.y) + "); the host expects bitmap 0x1000 (4096) at (0, 0)");
        for (u32 slot : reinterpret_cast<const StaticImageElement&>(header).hostSlots)
            if (slot) {
                find(RuleId::Fields, "the root's host slots are not zero at load");
                break;
            }
    }

    // The calls one routine made, checked against what the host expects of it.
    void expectCalls(const std::string& routine, std::size_t from, int forward, std::vector<u32> args) {
        checking(routine, nullptr);
        const auto& calls = services_->calls;
        int forwards = 0;
        bool afterForward = false;
        for (std::size_t i = from; i < calls.size(); ++i) {
            const ServiceCall& call = calls[i];
            const bool element = (call.slot >= QueryElements && call.slot <= DrawElements) || call.slot == KillElements;
            if (call.slot == forward) {
                ++forwards;
                afterForward = true;
                if (call.args != args) find(RuleId::Lifecycle, routine + " calls " + slotName(forward) + " with " + argsText(call.args) +
                                                             "; the host expects " + argsText(args));
            } else if (element) {
                find(RuleId::Lifecycle, routine + " calls " + slotName(call.slot) + "; the host expects only " + slotName(forward));
            } else if (call.slot == InstallMouseRects || call.slot == RegisterMouseRects) {
                if (routine != "onInstall")
                    find(RuleId::Lifecycle, routine + " calls " + slotName(call.slot) + "; the host expects it only in onInstall");
                else if (!afterForward)
                    find(RuleId::Lifecycle, "onInstall calls " + std::string(slotName(call.slot)) + " before installElements");
            } else if (call.slot == UnregisterMouseRects) {
                if (routine != "onKill")
                    find(RuleId::Lifecycle, routine + " calls unregisterMouseRects; the host expects it only in onKill");
                else if (afterForward)
                    find(RuleId::Lifecycle, "onKill calls unregisterMouseRects after killElements; the host expects it before");
            } else if (call.slot == SendEvent) {
                if (routine != "onInitialize" || !afterForward)
                    find(RuleId::Lifecycle, routine + " calls sendEvent; the host expects events of a routine only in "
                                                      "onInitialize, after initializeElements");
            } else {
                find(RuleId::Lifecycle, routine + " calls " + slotName(call.slot) + ", which no routine calls");
            }
        }
        if (forwards != 1)
            find(RuleId::Lifecycle, routine + " calls " + slotName(forward) + " " + std::to_string(forwards) +
                                  " times; the host expects it once");
    }

    // A routine hands back what the last service it called answered.
    void expectAnswer(const std::string& routine, std::size_t from, int answered) {
        const auto& calls = services_->calls;
        if (calls.size() <= from) return;   // expectCalls reports a routine that calls nothing
        const int last = services_->answers.at(calls.back().slot);
        if (answered != last)
            find(RuleId::Lifecycle, routine + " answers " + std::to_string(answered) + ", not what its last call, " +
                                        slotName(calls.back().slot) + ", answered (" + std::to_string(last) + ")",
                 nullptr, routine);
    }

    // Writes arguments in hex, so a root of 0x401000 and a pass of 3 read "(0x401000, 0x3)".
    static std::string argsText(const std::vector<u32>& args) {
        std::string text = "(";
        for (std::size_t i = 0; i < args.size(); ++i) text += (i ? ", " : "") + hex(args[i]);
        return text + ")";
    }

    void driveLifecycle(GaugeHeader& gauge, ImportEntry& entry) {
        HostServices services;
        services_ = &services;
        services.mayWrite = [](const void* address, std::size_t size) { return LoadedModule::writable(address, size); };
        entry.services = services.table();
        const GaugeRoutines& r = gauge.routines;
        const u32 root = word(tree_.elements.front().header), header = word(&gauge);
        constexpr u32 installArg = 0x1A57A11, pass = 3;

        // Each slot answers a number of its own, so that an answer names the call it came from.
        for (int slot = QueryElements; slot <= RefreshVariable; ++slot) services.answers[slot] = 0x1000 + slot;

        std::size_t mark = services.calls.size();
        expectAnswer("onQuery", mark, guarded("onQuery", r.onQuery));
        expectCalls("onQuery", mark, QueryElements, {root});

        mark = services.calls.size();
        expectAnswer("onInstall", mark, guarded("onInstall", r.onInstall, installArg));
        expectCalls("onInstall", mark, InstallElements, {root, installArg});
        checkMouseSteps(mark, header);

        mark = services.calls.size();
        expectAnswer("onInitialize", mark, guarded("onInitialize", r.onInitialize));
        expectCalls("onInitialize", mark, InitializeElements, {root});
        const std::size_t again = services.calls.size();
        guarded("onInitialize, again", r.onInitialize);
        if (!std::equal(services.calls.begin() + mark, services.calls.begin() + again, services.calls.begin() + again,
                        services.calls.end(), [](const ServiceCall& a, const ServiceCall& b) { return a.slot == b.slot && a.args == b.args; }))
            find(RuleId::Lifecycle, "onInitialize makes other calls the second time; the host expects the same calls every time");

        mark = services.calls.size();
        expectAnswer("onUpdate", mark, guarded("onUpdate", r.onUpdate));
        expectCalls("onUpdate", mark, UpdateElements, {root});
        mark = services.calls.size();
        expectAnswer("onGenerate", mark, guarded("onGenerate", r.onGenerate, pass));
        expectCalls("onGenerate", mark, GenerateElements, {root, pass});
        mark = services.calls.size();
        expectAnswer("onDraw", mark, guarded("onDraw", r.onDraw));
        expectCalls("onDraw", mark, DrawElements, {root});

        driveCallbacks();
        driveHandlers();

        mark = services.calls.size();
        MouseRect* registered = services.registeredTable;
        expectAnswer("onKill", mark, guarded("onKill", r.onKill));
        expectCalls("onKill", mark, KillElements, {root});
        if (registered) {
            bool unregistered = false;
            for (std::size_t i = mark; i < services.calls.size(); ++i)
                if (services.calls[i].slot == UnregisterMouseRects) {
                    unregistered = true;
                    if (services.calls[i].args != std::vector<u32>{word(registered), header})
                        find(RuleId::Lifecycle, "onKill unregisters " + argsText(services.calls[i].args) +
                                              ", not the table and header that onInstall registered");
                }
            if (!unregistered) find(RuleId::Lifecycle, "onKill leaves the mouse table registered");
        }
        driveReplaced(entry, r.onUpdate);
        entry.services = nullptr;
        services_ = nullptr;
        driveUnbound(r);
    }

    // The host may write another services address at any time: the next call
    // goes through it. The old table's updateElements is emptied meanwhile, so
    // that a routine that kept the old address crashes, named by its step.
    void driveReplaced(ImportEntry& entry, int(__stdcall* onUpdate)()) {
        HostServices other;
        other.mayWrite = services_->mayWrite;
        auto& old = services_->table()->updateElements;
        const auto kept = old;
        old = nullptr;
        entry.services = other.table();
        guarded("onUpdate after the host replaced its services address", onUpdate);
        old = kept;
        if (other.calls.empty())
            find(RuleId::Lifecycle, "onUpdate makes no call through the services address the host wrote last", nullptr, "onUpdate");
    }

    // While the services word is empty every routine answers 0 and calls
    // nothing: a call would go through a null table.
    void driveUnbound(const GaugeRoutines& r) {
        const std::string empty = " with the services word empty";
        const std::pair<std::string, int> answers[] = {
            {"onQuery", guarded("onQuery" + empty, r.onQuery)},
            {"onInstall", guarded("onInstall" + empty, r.onInstall, u32(0))},
            {"onInitialize", guarded("onInitialize" + empty, r.onInitialize)},
            {"onUpdate", guarded("onUpdate" + empty, r.onUpdate)},
            {"onGenerate", guarded("onGenerate" + empty, r.onGenerate, u32(0))},
            {"onDraw", guarded("onDraw" + empty, r.onDraw)},
            {"onKill", guarded("onKill" + empty, r.onKill)}};
        for (const auto& [routine, answered] : answers)
            if (answered) find(RuleId::Lifecycle, routine + " answers " + std::to_string(answered) + empty + "; the host expects 0",
                               nullptr, routine);
    }

    // Follows the mouse table through onInstall: it must be installed, then registered with the
    // same address and this gauge's header. An installed table is then walked, and its areas are
    // checked for handler, bounds and overlap. A gauge without mouse areas makes neither call and
    // passes.
    void checkMouseSteps(std::size_t from, u32 header) {
        const auto& calls = services_->calls;
        std::optional<u32> installed, registered;
        for (std::size_t i = from; i < calls.size(); ++i) {
            const ServiceCall& c = calls[i];
            if (c.slot == InstallMouseRects) {
                installed = c.args[0];
                // The address is turned into a number before the addition, so this means four
                // bytes past hostImage, not four objects.
                const u32 hostImage = word(&services_->hostImage) + 4;
                if (c.args[1] != header || c.args[2] != hostImage)
                    find(RuleId::Lifecycle, "onInstall calls installMouseRects with " + argsText(c.args) + "; the host expects (table, " +
                                          hex(header) + ", " + hex(hostImage) + ")");
            } else if (c.slot == RegisterMouseRects) {
                registered = c.args[0];
                // The installed address is only set once its call has been met, so registering
                // first is caught as well as registering a different table.
                if (!installed || c.args != std::vector<u32>{*installed, header})
                    find(RuleId::Lifecycle, "onInstall registers " + argsText(c.args) + " without installing that table first");
            }
        }
        if (installed && !registered) find(RuleId::Lifecycle, "onInstall installs a mouse table but does not register it");
        if (!installed) return;

        // The address is the module's own argument and may point anywhere, so walkMouseTable is
        // given the module along with it.
        auto* table = reinterpret_cast<const MouseRect*>(*installed);
        MouseTable walk = walkMouseTable(module_, table);
        for (const std::string& p : walk.problems) find(RuleId::Mouse, p);
        if (module_.inImage(table, walk.entries * sizeof(MouseRect)))
            expectWritable(table, walk.entries * sizeof(MouseRect), "the mouse table");
        for (const MouseArea& area : walk.areas) {
            const std::string name = "mouse area " + std::to_string(area.entry);
            checking(name, area.rect);
            if (!area.rect->handler)
                find(RuleId::Mouse, name + " (a Child entry) has no handler");
            else if (!module_.executable(reinterpret_cast<const void*>(area.rect->handler)))
                find(RuleId::Mouse, name + "'s handler " + module_.describe(reinterpret_cast<const void*>(area.rect->handler)) +
                                  " does not lie in the module's code");
            // Sizes of zero are refused separately because inside() accepts them.
            const Box& b = area.box;
            if (b.width <= 0 || b.height <= 0 || !inside(b.x, b.y, b.width, b.height, backgroundWidth_, backgroundHeight_))
                find(RuleId::Mouse, name + " box (" + std::to_string(b.x) + ", " + std::to_string(b.y) + ", " + std::to_string(b.width) +
                                  ", " + std::to_string(b.height) + ") does not lie inside the " + std::to_string(backgroundWidth_) +
                                  " x " + std::to_string(backgroundHeight_) + " background");
        }
        // Each pair is compared once, with the later area in the outer loop: three areas give the
        // pairs (1,0), (2,0) and (2,1). The finding is placed on the later one, as the earlier one
        // takes the hit.
        for (std::size_t i = 0; i < walk.areas.size(); ++i)
            for (std::size_t j = 0; j < i; ++j)
                if (overlap(walk.areas[j].box, walk.areas[i].box))
                    find(RuleId::MouseOverlap, "mouse area " + std::to_string(walk.areas[i].entry) + " overlaps mouse area " +
                                              std::to_string(walk.areas[j].entry) + ", which is hit first there",
                         walk.areas[i].rect, "mouse area " + std::to_string(walk.areas[i].entry));
        areas_ = walk.areas;
    }

    // During a value callback or a handler the host expects only requests,
    // events and variable refreshes.
    void expectGaugeCalls(const std::string& what, std::size_t from, bool callback) {
        checking(what, nullptr);
        for (std::size_t i = from; i < services_->calls.size(); ++i) {
            const int slot = services_->calls[i].slot;
            // Refreshing a variable is accepted from both, but sending an event or a panel request
            // only from a handler.
            const bool allowed = slot == RefreshVariable || (!callback && (slot == SendEvent || slot == PanelRequest));
            if (!allowed) find(RuleId::Lifecycle, what + " calls " + slotName(slot));
        }
    }

    // Runs one value callback with a known input. An axis without a callback is passed over, and
    // one whose callback lies outside the code is reported instead of called.
    void driveAxis(const ElementAxis& axis) {
        if (!axis.callback) return;
        const std::string what = axis.step();
        if (!module_.executable(reinterpret_cast<const void*>(axis.callback))) {
            find(RuleId::Routines, what + " " + module_.describe(reinterpret_cast<const void*>(axis.callback)) +
                                 " does not lie in the module's code");
            return;
        }
        // The value is set to 0 so that the result does not depend on what the binding held
        // before. A binding in read-only memory is left as it is, since the write would crash the
        // tool itself. The sizeof does not read through the pointer, so it is harmless for a null
        // one.
        if (LoadedModule::writable(axis.binding, sizeof *axis.binding)) axis.binding->value = 0.0;
        const std::size_t mark = services_->calls.size();
        const double value = guarded(what, axis.callback, axis.binding);
        expectGaugeCalls(what, mark, true);
        // NaN and both infinities are refused; any finite number passes.
        if (!std::isfinite(value)) find(RuleId::Callbacks, what + " returns " + std::to_string(value) + " for a value of 0");
    }

    void driveCallbacks() {
        for (const ElementAxis& axis : axesOf(tree_)) driveAxis(axis);
        // Starts at 0, not at a mark, so refreshes made by the routines that ran earlier are
        // examined too.
        for (std::size_t i = 0; i < services_->calls.size(); ++i)
            if (services_->calls[i].slot == RefreshVariable) {
                auto* binding = reinterpret_cast<const void*>(services_->calls[i].args[0]);
                // An address outside the image gets its own message, as its writability would say
                // nothing about the module's records.
                if (!module_.inImage(binding, sizeof(VariableBinding)))
                    find(RuleId::Memory, "refreshVariable is given " + hex(services_->calls[i].args[0]) + ", not a binding of the module");
                else
                    expectWritable(binding, sizeof(VariableBinding), "the binding refreshed at " + module_.describe(binding));
            }
    }

    void driveHandlers() {
        for (const MouseArea& area : areas_) {
            // Such handlers were already reported by checkMouseSteps and must not be called.
            if (!area.rect->handler || !module_.executable(reinterpret_cast<const void*>(area.rect->handler))) continue;
            const std::string what = "handler of mouse area " + std::to_string(area.entry);
            // The box's top left corner is a point within the area, so the handler gets a position
            // that a real hit could have.
            Point point{area.box.x, area.box.y};
            const std::size_t mark = services_->calls.size();
            guarded(what, area.rect->handler, &point, area.rect->flags);
            expectGaugeCalls(what, mark, false);
        }
    }

    const LoadedModule& module_;
    const FindingSink& report_;
    std::string prefix_;
    Location checking_;
    ElementTree tree_;
    int backgroundWidth_ = 0, backgroundHeight_ = 0;
    HostServices* services_ = nullptr;
    std::vector<MouseArea> areas_;
};

}  // namespace

// Gets the module loaded and hands it to Validation. Faults found in the file are all reported and
// end the check before loading, so none of the module's code runs in that case.
void validateModule(const std::string& path, const FindingSink& report) {
    // Removes a leading path from an error's text, since the report already names the module:
    // "C:\gauges\a.gau: no such file" becomes "no such file". Text without that prefix is kept
    // whole.
    auto message = [&](const HostError& error) {
        std::string text = error.what();
        const std::string prefix = shownPath(path) + ": ";
        return text.rfind(prefix, 0) == 0 ? text.substr(prefix.size()) : text;
    };
    // Declared outside the try block so that the loaded module lasts through the validation at the
    // end.
    std::unique_ptr<LoadedModule> module;
    try {
        PeFile file(path);
        for (const std::string& fault : file.faults()) report({RuleId::File, fault});
        if (!file.faults().empty()) return;
        module = std::make_unique<LoadedModule>(std::move(file));
    } catch (const HostError& error) {
        // The loader's refusals name their rule; the file's own errors (no
        // such file, no PE file) are breaches of the file rule.
        report({error.rule().value_or(RuleId::File), message(error)});
        return;
    }
    Validation(*module, report).run();
}

}  // namespace gaugehost
