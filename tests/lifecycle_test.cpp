// The seven lifecycle routines of every module against a table that records
// its calls: what each routine forwards, in which order, with which
// arguments, what it answers, and the mouse and event steps where a gauge has them.
#include <gtest/gtest.h>

#include "gauge_module.h"
#include "module_facts.h"
#include "recording_services.h"

namespace gauge_test {
namespace {

using namespace panel;

class LifecycleTest : public testing::TestWithParam<ModuleFacts> {
protected:
    void SetUp() override {
        module = std::make_unique<GaugeModule>(GetParam().module);
        module->bind(&services.table);
    }
    void TearDown() override {
        module->bind(nullptr);
        module->root().hostSlots[0] = 0;
    }

    const GaugeRoutines& routines() const { return module->header().routines; }
    u32 root() const { return word(&module->root()); }
    u32 header() const { return word(&module->header()); }

    // onInstall with a host that fills the root's first host slot with
    // `hostImage` during installElements; answers the table it was handed.
    u32 install(u32 installArg, u32 hostImage) {
        module->root().hostSlots[0] = 0xDEAD0000;
        services.during = [&](const ServiceCall& call) {
            if (call.slot == InstallElements) module->root().hostSlots[0] = hostImage;
        };
        routines().onInstall(installArg);
        services.during = nullptr;
        return services.calls.size() > 1 ? services.calls[1].args.at(0) : 0;
    }

    RecordingServices services;
    std::unique_ptr<GaugeModule> module;
};

TEST_P(LifecycleTest, PlainRoutinesForwardOnceWithTheRoot) {
    routines().onUpdate();
    routines().onGenerate(7);
    routines().onDraw();
    routines().onQuery();
    EXPECT_EQ(services.calls, (std::vector<ServiceCall>{{UpdateElements, {root()}},
                                                        {GenerateElements, {root(), 7}},
                                                        {DrawElements, {root()}},
                                                        {QueryElements, {root()}}}));
}

TEST_P(LifecycleTest, OnQueryAnswersWhatQueryElementsAnswered) {
    for (int answer : {0, 1, 57, -1}) {
        services.results[QueryElements] = answer;
        EXPECT_EQ(routines().onQuery(), answer);
    }
}

TEST_P(LifecycleTest, RoutinesAnswerTheirLastServiceResult) {
    for (int slot = 24; slot <= 40; ++slot) services.results[slot] = 1000 + slot;
    EXPECT_EQ(routines().onUpdate(), 1000 + UpdateElements);
    EXPECT_EQ(routines().onGenerate(1), 1000 + GenerateElements);
    EXPECT_EQ(routines().onDraw(), 1000 + DrawElements);
    EXPECT_EQ(routines().onKill(), 1000 + KillElements);
    EXPECT_EQ(routines().onInitialize(), 1000 + (GetParam().initializeEvent ? SendEvent : InitializeElements));
    module->root().hostSlots[0] = 0x1000;
    EXPECT_EQ(routines().onInstall(0), 1000 + (GetParam().mouseAreas ? RegisterMouseRects : InstallElements));
}

TEST_P(LifecycleTest, OnInstallForwardsThenHandsOverTheMouseTable) {
    const u32 hostImage = 0x00ABC120;
    const u32 table = install(0x55AA, hostImage);
    std::vector<ServiceCall> expected = {{InstallElements, {root(), 0x55AA}}};
    if (GetParam().mouseAreas) {
        expected.push_back({InstallMouseRects, {table, header(), hostImage + 4}});
        expected.push_back({RegisterMouseRects, {table, header()}});
        EXPECT_NE(table, 0u);
    }
    EXPECT_EQ(services.calls, expected);
}

TEST_P(LifecycleTest, OnKillWithdrawsTheInstalledTableBeforeTheElements) {
    const u32 table = install(0, 0x4000);
    services.clear();
    routines().onKill();
    std::vector<ServiceCall> expected;
    if (GetParam().mouseAreas) expected.push_back({UnregisterMouseRects, {table, header()}});
    expected.push_back({KillElements, {root()}});
    EXPECT_EQ(services.calls, expected);
}

TEST_P(LifecycleTest, OnInitializeMakesTheSameCallsEveryTime) {
    std::vector<ServiceCall> once = {{InitializeElements, {root()}}};
    if (GetParam().initializeEvent) once.push_back({SendEvent, {0x100E0, 7}});
    routines().onInitialize();
    EXPECT_EQ(services.calls, once);
    services.clear();
    routines().onInitialize();
    EXPECT_EQ(services.calls, once);
}

int otherTableCalls = 0;
int __stdcall otherUpdateElements(ElementHeader*) { return ++otherTableCalls; }

TEST_P(LifecycleTest, AReplacedServicesAddressTakesEffectAtTheNextCall) {
    PanelServices other = services.table;
    other.updateElements = otherUpdateElements;
    otherTableCalls = 0;
    routines().onUpdate();
    module->bind(&other);
    routines().onUpdate();
    EXPECT_EQ(otherTableCalls, 1);
    EXPECT_EQ(services.calls.size(), 1u);
}

TEST_P(LifecycleTest, WithoutServicesEveryRoutineAnswersZeroAndCallsNothing) {
    module->bind(nullptr);
    module->root().hostSlots[0] = 0x1000;
    EXPECT_EQ(routines().onQuery(), 0);
    EXPECT_EQ(routines().onInstall(3), 0);
    EXPECT_EQ(routines().onInitialize(), 0);
    EXPECT_EQ(routines().onUpdate(), 0);
    EXPECT_EQ(routines().onGenerate(2), 0);
    EXPECT_EQ(routines().onDraw(), 0);
    EXPECT_EQ(routines().onKill(), 0);
    EXPECT_TRUE(services.calls.empty());
}

TEST_P(LifecycleTest, RoutinesCallOnlyTheirGaugesSlots) {
    install(1, 0x2000);
    routines().onQuery();
    routines().onInitialize();
    routines().onUpdate();
    routines().onGenerate(0);
    routines().onDraw();
    routines().onKill();
    for (const ServiceCall& call : services.calls) {
        const bool element = (call.slot >= QueryElements && call.slot <= DrawElements) || call.slot == KillElements;
        const bool mouse = call.slot >= InstallMouseRects && call.slot <= UnregisterMouseRects;
        EXPECT_TRUE(element || (mouse && GetParam().mouseAreas) ||
                    (call.slot == SendEvent && GetParam().initializeEvent))
            << call;
    }
}

INSTANTIATE_TEST_SUITE_P(GAUGE_MODULE_SET, LifecycleTest, testing::ValuesIn(builtModules()),
                         [](const auto& info) { return testName(info.param); });

}  // namespace
}  // namespace gauge_test
