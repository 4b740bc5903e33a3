// The rules every module meets, whatever its gauge: what the Windows loader
// finds in the file, the two exported records, the entry points, the records'
// memory, the element tree's shape, the bitmap conventions and the version block.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>

#include "bitmap_resource.h"
#include "gauge_module.h"
#include "module_facts.h"
#include "module_rules.h"
#include "version_info.h"

namespace gauge_test {
namespace {

using namespace panel;

// Loads the module for each test but binds no services, so the records are seen as the loader left
// them unless a test changes them.
class ModuleTest : public testing::TestWithParam<ModuleFacts> {
protected:
    void SetUp() override { module = std::make_unique<GaugeModule>(GetParam().module); }

    // A module handle is the address the image is mapped at. The DOS header there gives the offset
    // of the NT headers, read here in their 32-bit layout.
    const IMAGE_NT_HEADERS32& ntHeaders() const {
        auto* base = reinterpret_cast<const BYTE*>(module->handle());
        auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
        return *reinterpret_cast<const IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
    }
    // Relative addresses in the headers count from the load address, so adding the handle is
    // enough once the loader has mapped the sections.
    template <class T>
    const T* at(DWORD rva) const {
        return reinterpret_cast<const T*>(reinterpret_cast<const BYTE*>(module->handle()) + rva);
    }

    // Every element of the tree, root first, in the order the host walks it.
    std::vector<ElementHeader*> elements() const {
        std::vector<ElementHeader*> all = {&module->root().header};
        // Goes breadth first by appending children to the list being walked. It uses an index
        // because push_back may move the storage and invalidate iterators. An element reached by
        // two paths is listed twice, which the tree test relies on to notice it.
        for (std::size_t i = 0; i < all.size(); ++i)
            for (ElementHeader* child : GaugeModule::children(*all[i])) all.push_back(child);
        return all;
    }

    std::unique_ptr<GaugeModule> module;
};

TEST_P(ModuleTest, ExportsTheTwoRecordsByNameAndOrdinalAndNothingElse) {
    HMODULE h = module->handle();
    // These two must stop the test on failure: if both lookups gave null, the ordinal comparisons
    // below could pass by comparing null with null.
    ASSERT_NE(GetProcAddress(h, "ImportTable"), nullptr);
    ASSERT_NE(GetProcAddress(h, "Linkage"), nullptr);
    // GetProcAddress takes an ordinal in place of a name when the value fits in the low word,
    // which MAKEINTRESOURCEA arranges.
    EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCEA(1)), GetProcAddress(h, "ImportTable"));
    EXPECT_EQ(GetProcAddress(h, MAKEINTRESOURCEA(2)), GetProcAddress(h, "Linkage"));

    const IMAGE_DATA_DIRECTORY& exports = ntHeaders().OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(exports.VirtualAddress, 0u);
    auto* directory = at<IMAGE_EXPORT_DIRECTORY>(exports.VirtualAddress);
    EXPECT_STREQ(at<char>(directory->Name), (GetParam().module + ".gau").c_str());
    // Base 1 with two functions leaves just the ordinals 1 and 2, and the name count leaves no
    // room for a third name.
    EXPECT_EQ(directory->Base, 1u);
    EXPECT_EQ(directory->NumberOfFunctions, 2u);
    EXPECT_EQ(directory->NumberOfNames, 2u);
}

// Two builds of the same source give the same bytes: no link stamp in the
// file header, the export directory or any resource directory, no debug
// directory, an image base from the module's name, not from where it was
// built, and a checksum that is the file's own.
TEST_P(ModuleTest, CarriesNoLinkTimeStampAndNoBuildFolder) {
    EXPECT_EQ(ntHeaders().FileHeader.TimeDateStamp, 0u);
    EXPECT_EQ(ntHeaders().OptionalHeader.ImageBase, GetParam().imageBase);
    const auto& directories = ntHeaders().OptionalHeader.DataDirectory;
    EXPECT_EQ(at<IMAGE_EXPORT_DIRECTORY>(directories[IMAGE_DIRECTORY_ENTRY_EXPORT].VirtualAddress)->TimeDateStamp, 0u);
    EXPECT_EQ(directories[IMAGE_DIRECTORY_ENTRY_DEBUG].Size, 0u);

    const DWORD resources = directories[IMAGE_DIRECTORY_ENTRY_RESOURCE].VirtualAddress;
    ASSERT_NE(resources, 0u);
    std::vector<DWORD> pending = {0};   // offsets of the directories below the resource root
    for (std::size_t i = 0; i < pending.size() && i < 4096; ++i) {
        auto* directory = at<IMAGE_RESOURCE_DIRECTORY>(resources + pending[i]);
        EXPECT_EQ(directory->TimeDateStamp, 0u) << "resource directory at +" << pending[i];
        auto* entries = reinterpret_cast<const IMAGE_RESOURCE_DIRECTORY_ENTRY*>(directory + 1);
        for (int e = 0; e < directory->NumberOfNamedEntries + directory->NumberOfIdEntries; ++e)
            if (entries[e].DataIsDirectory) pending.push_back(entries[e].OffsetToDirectory);
    }

    std::ifstream in(modulePath(GetParam().module), std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::size_t checksumAt = reinterpret_cast<const BYTE*>(&ntHeaders().OptionalHeader.CheckSum) -
                                   reinterpret_cast<const BYTE*>(module->handle());
    ASSERT_GT(bytes.size(), checksumAt + 4);
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
        if (i >= checksumAt && i < checksumAt + 4) continue;
        sum += std::uint8_t(bytes[i]) | (i + 1 < bytes.size() ? std::uint8_t(bytes[i + 1]) << 8 : 0);
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    EXPECT_EQ(ntHeaders().OptionalHeader.CheckSum, DWORD((sum & 0xFFFF) + bytes.size()));
}

TEST_P(ModuleTest, ImportsNothing) {
    const auto& directories = ntHeaders().OptionalHeader.DataDirectory;
    EXPECT_EQ(directories[IMAGE_DIRECTORY_ENTRY_IMPORT].Size, 0u);
    EXPECT_EQ(directories[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress, 0u);
    EXPECT_EQ(directories[IMAGE_DIRECTORY_ENTRY_DELAY_IMPORT].Size, 0u);
    EXPECT_EQ(directories[IMAGE_DIRECTORY_ENTRY_TLS].Size, 0u);
}

TEST_P(ModuleTest, ExportedRecordsReadAsTheHostExpectsBeforeBinding) {
    const ImportTable& imports = module->importTable();
    EXPECT_EQ(imports.panel.serviceId, 0x0Fu);
    EXPECT_EQ(imports.panel.services, nullptr);
    EXPECT_EQ(imports.end.serviceId, 0u);
    EXPECT_EQ(imports.end.services, nullptr);

    const Linkage& linkage = module->linkage();
    EXPECT_EQ(linkage.moduleId, 0x13u);
    EXPECT_NE(linkage.onModuleInit, nullptr);
    EXPECT_NE(linkage.onModuleDeinit, nullptr);
    EXPECT_EQ(linkage.reserved[0] | linkage.reserved[1] | linkage.reserved[2], 0u);
    EXPECT_TRUE(listsOneGauge(linkage));
}

TEST_P(ModuleTest, BindingChangesOnlyTheServicesWord) {
    ImportTable& imports = module->importTable();
    ImportTable before;
    std::memcpy(&before, &imports, sizeof before);
    // An arbitrary address that is only stored and compared. No routine may be called while it is
    // bound, since it points to no table.
    auto* table = reinterpret_cast<PanelServices*>(0x12345678);
    module->bind(table);
    EXPECT_EQ(imports.panel.serviceId, before.panel.serviceId);
    EXPECT_EQ(imports.panel.services, table);
    EXPECT_EQ(std::memcmp(&imports.end, &before.end, sizeof before.end), 0);
    module->bind(nullptr);
}

TEST_P(ModuleTest, GaugeHeaderCarriesTheGaugesValues) {
    const GaugeHeader& header = module->header();
    EXPECT_EQ(header.version, 610u);
    EXPECT_STREQ(header.name, GetParam().gaugeName.c_str());
    EXPECT_EQ(header.reserved, 0u);
    EXPECT_EQ(header.gaugeSize, GetParam().gaugeSize);
    for (u32 word : header.hostWords) EXPECT_EQ(word, 0u);
    ASSERT_NE(header.elementList, nullptr);
    ASSERT_NE(*header.elementList, nullptr);
    const GaugeRoutines& routines = header.routines;
    const Linkage& linkage = module->linkage();
    for (const void* routine : {(void*)routines.onQuery, (void*)routines.onInstall, (void*)routines.onInitialize,
                                (void*)routines.onUpdate, (void*)routines.onGenerate, (void*)routines.onDraw,
                                (void*)routines.onKill, (void*)linkage.onModuleInit, (void*)linkage.onModuleDeinit})
        EXPECT_TRUE(inCode(module->handle(), routine)) << routine;
}

TEST_P(ModuleTest, DllMainAnswersSuccessForEveryReason) {
    EXPECT_EQ(reasonsRefused(module->handle()), std::vector<DWORD>{});
}

TEST_P(ModuleTest, ModuleRoutinesDoNothingHoweverOftenCalled) {
    Linkage& linkage = module->linkage();
    Linkage linkageBefore;
    ImportTable importsBefore;
    std::memcpy(&linkageBefore, &linkage, sizeof linkageBefore);
    std::memcpy(&importsBefore, &module->importTable(), sizeof importsBefore);
    // The calls are unbalanced on purpose of the check: deinit comes before any init made here,
    // and init runs twice per round. The two records must match their snapshots byte for byte
    // afterwards.
    for (int i = 0; i < 3; ++i) {
        linkage.onModuleDeinit();
        linkage.onModuleInit();
        linkage.onModuleInit();
    }
    EXPECT_EQ(std::memcmp(&linkage, &linkageBefore, sizeof linkage), 0);
    EXPECT_EQ(std::memcmp(&module->importTable(), &importsBefore, sizeof importsBefore), 0);
}

TEST_P(ModuleTest, RecordsLieInWritableMemory) {
    EXPECT_TRUE(writable(&module->importTable(), sizeof(ImportTable)));
    EXPECT_TRUE(writable(&module->linkage(), sizeof(Linkage)));
    EXPECT_TRUE(writable(&module->header(), sizeof(GaugeHeader)));
    EXPECT_TRUE(writable(module->header().elementList, sizeof(ElementList)));
    for (ElementHeader* element : elements()) {
        EXPECT_TRUE(writable(element, sizeof(ElementHeader))) << "element " << element->resourceId;
        if (element->children) {
            EXPECT_TRUE(writable(element->children, sizeof(ElementHeader*)));
        }
        // A failure list is a short run of entries ended by an all-zero one.
        if (element->failures) {
            bool ended = false;
            for (FailureEntry* entry = element->failures; !ended && entry < element->failures + 16; ++entry) {
                ASSERT_TRUE(writable(entry, sizeof(FailureEntry))) << "failure list of element " << element->resourceId;
                ended = !(entry->key | entry->action | entry->reserved);
            }
            EXPECT_TRUE(ended) << "failure list of element " << element->resourceId;
        }
    }
}

TEST_P(ModuleTest, TreeReachesEachElementOnceAndPointsBackToItsGauge) {
    std::set<ElementHeader*> seen;
    for (ElementHeader* element : elements()) {
        EXPECT_TRUE(seen.insert(element).second) << "element " << element->resourceId << " reached twice";
        EXPECT_EQ(element->gauge, &module->header());
        EXPECT_EQ(element->previousElement, nullptr);
        EXPECT_EQ(element->instrumentFlags, 0u);
        EXPECT_EQ(element->reserved, 0u);
        EXPECT_EQ(element->imageFlags & 1u, 1u);
        EXPECT_TRUE(element->kind == ElementKind::StaticImage || element->kind == ElementKind::Slider ||
                    element->kind == ElementKind::MovingImage || element->kind == ElementKind::Sprite)
            << "element " << element->resourceId << " of kind " << u32(element->kind);
    }
    const ElementHeader& root = module->root().header;
    EXPECT_EQ(root.kind, ElementKind::StaticImage);
    EXPECT_EQ(root.resourceId, 0x1000u);
    EXPECT_EQ(root.position.x, 0);
    EXPECT_EQ(root.position.y, 0);
    for (u32 slot : module->root().hostSlots) EXPECT_EQ(slot, 0u);
}

// Every bitmap as the conventions want it, a window bitmap at id + 3 for the
// moving kinds alone, no larger than the image it shows, and each element's
// area (its window, or its whole image) inside the background.
TEST_P(ModuleTest, EveryBitmapFollowsTheResourceConventions) {
    auto background = BitmapResource::find(module->handle(), 0x1000, GetParam().language);
    ASSERT_TRUE(background);
    for (ElementHeader* element : elements()) {
        SCOPED_TRACE("element " + std::to_string(element->resourceId));
        auto bitmap = BitmapResource::find(module->handle(), element->resourceId, GetParam().language);
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmapBreaches(*bitmap), std::vector<std::string>{});

        const bool moving = element->kind == ElementKind::MovingImage || element->kind == ElementKind::Sprite;
        auto window = BitmapResource::find(module->handle(), element->resourceId + 3, GetParam().language);
        ASSERT_EQ(window.has_value(), moving) << "window bitmap at id + 3";
        if (window) {
            EXPECT_EQ(bitmapBreaches(*window), std::vector<std::string>{}) << "window bitmap at id + 3";
            EXPECT_LE(window->width(), bitmap->width());
            EXPECT_LE(window->height(), bitmap->height());
        }
        const BitmapResource& area = window ? *window : *bitmap;
        EXPECT_GE(element->position.x, 0);
        EXPECT_GE(element->position.y, 0);
        EXPECT_LE(element->position.x + area.width(), background->width());
        EXPECT_LE(element->position.y + area.height(), background->height());
    }
}

TEST_P(ModuleTest, VersionBlockNamesTheModule) {
    const ModuleFacts& facts = GetParam();
    VersionInfo version(modulePath(facts.module));
    ASSERT_TRUE(version.present());
    const VS_FIXEDFILEINFO& fixed = version.fixed();
    EXPECT_EQ(fixed.dwFileVersionMS, facts.versionMS);
    EXPECT_EQ(fixed.dwFileVersionLS, facts.versionLS);
    EXPECT_EQ(fixed.dwProductVersionMS, facts.versionMS);
    EXPECT_EQ(fixed.dwProductVersionLS, facts.versionLS);
    EXPECT_EQ(fixed.dwFileFlagsMask, 0x3Fu);
    EXPECT_EQ(fixed.dwFileFlags, 0u);
    EXPECT_EQ(fixed.dwFileOS, 0x10004u);
    EXPECT_EQ(fixed.dwFileType, 1u);
    EXPECT_EQ(fixed.dwFileSubtype, 0u);
    EXPECT_EQ(fixed.dwFileDateMS | fixed.dwFileDateLS, 0u);

    EXPECT_EQ(version.translations(), (std::vector<std::pair<WORD, WORD>>{{0x0409, 1200}}));
    EXPECT_EQ(version.string("FileDescription"), "Flight Simulator 98 Gauge");
    EXPECT_EQ(version.string("FileVersion"), facts.versionText);
    EXPECT_EQ(version.string("ProductVersion"), facts.versionText);
    EXPECT_EQ(version.string("ProductName"), facts.productName);
    EXPECT_EQ(version.string("CompanyName"), facts.companyName);
    EXPECT_EQ(version.string("LegalCopyright"), facts.legalCopyright);

    EXPECT_TRUE(FindResourceExA(module->handle(), RT_VERSION, MAKEINTRESOURCEA(1), facts.language))
        << "version block under language " << facts.language;
}

INSTANTIATE_TEST_SUITE_P(GAUGE_MODULE_SET, ModuleTest, testing::ValuesIn(builtModules()),
                         [](const auto& info) { return testName(info.param); });

}  // namespace
}  // namespace gauge_test
