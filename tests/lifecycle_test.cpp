// The seven lifecycle routines of every module against a table that records
// its calls: what each routine forwards, in which order, with which
// arguments, what it answers, and the mouse and event steps where a gauge has them.
#include <gtest/gtest.h>

#include <cmath>

#include "bitmap_resource.h"
#include "gauge_module.h"
#include "module_facts.h"
#include "mouse_table.h"
#include "recording_services.h"

namespace gauge_test {
namespace {

using namespace panel;

// Runs each test once per entry of shippedModules(), with a freshly constructed GaugeModule bound
// to a recording table, so a test compares services.calls with the calls it expects.
class LifecycleTest : public testing::TestWithParam<ModuleFacts> {
protected:
    void SetUp() override {
        module = std::make_unique<GaugeModule>(GetParam().module);
        module->bind(&services.table);
    }
    // Both writes go into the module's own memory, which would keep them if something else still
    // held the module loaded. Unbinding also drops the address of a table that ends with this
    // fixture.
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
        // A marker that must be overwritten: a routine that read the slot before calling
        // installElements would pass on 0xDEAD0004 instead of hostImage + 4.
        module->root().hostSlots[0] = 0xDEAD0000;
        services.during = [&](const ServiceCall& call) {
            if (call.slot == InstallElements) module->root().hostSlots[0] = hostImage;
        };
        routines().onInstall(installArg);
        // The callback refers to hostImage, a parameter of this call, so it must be gone before
        // the function returns.
        services.during = nullptr;
        // The second recorded call carries the table as its first argument. Without mouse areas
        // there is only one call, and the answer is 0. The index counts from the start of the
        // recording, so nothing may be recorded before install().
        return services.calls.size() > 1 ? services.calls[1].args.at(0) : 0;
    }

    // Declared before the module, so it is destroyed after it and the bound table outlives the
    // module's use of it.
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
    // 57 and -1 show that the number itself comes back, sign included, and not just a yes or no.
    for (int answer : {0, 1, 57, -1}) {
        services.results[QueryElements] = answer;
        EXPECT_EQ(routines().onQuery(), answer);
    }
}

TEST_P(LifecycleTest, RoutinesAnswerTheirLastServiceResult) {
    // Every slot gets its own result, 1024 for slot 24 up to 1040 for slot 40, so an answer tells
    // which service it came from.
    for (int slot = 24; slot <= 40; ++slot) services.results[slot] = 1000 + slot;
    EXPECT_EQ(routines().onUpdate(), 1000 + UpdateElements);
    EXPECT_EQ(routines().onGenerate(1), 1000 + GenerateElements);
    EXPECT_EQ(routines().onDraw(), 1000 + DrawElements);
    EXPECT_EQ(routines().onKill(), 1000 + KillElements);
    EXPECT_EQ(routines().onInitialize(), 1000 + (GetParam().initializeEvent ? SendEvent : InitializeElements));
    // No callback fills the slot during this onInstall, so it is given a nonzero value beforehand.
    module->root().hostSlots[0] = 0x1000;
    EXPECT_EQ(routines().onInstall(0), 1000 + (GetParam().mouseAreas ? RegisterMouseRects : InstallElements));
}

TEST_P(LifecycleTest, OnInstallForwardsThenHandsOverTheMouseTable) {
    const u32 hostImage = 0x00ABC120;
    const u32 table = install(0x55AA, hostImage);
    std::vector<ServiceCall> expected = {{InstallElements, {root(), 0x55AA}}};
    if (GetParam().mouseAreas) {
        // The host's value is read after installElements and moved on by 4: 0x00ABC120 must arrive
        // as 0x00ABC124.
        expected.push_back({InstallMouseRects, {table, header(), hostImage + 4}});
        expected.push_back({RegisterMouseRects, {table, header()}});
        // The expected table is taken from the recording itself, so the comparison below proves
        // only that both calls got the same one. This line rules out null.
        EXPECT_NE(table, 0u);
    }
    EXPECT_EQ(services.calls, expected);
}

TEST_P(LifecycleTest, OnKillWithdrawsTheInstalledTableBeforeTheElements) {
    const u32 table = install(0, 0x4000);
    // Drops the calls made by onInstall, leaving only those of onKill to compare.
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
    // A routine that sent its event only the first time would fail here.
    routines().onInitialize();
    EXPECT_EQ(services.calls, once);
}

// A plain function pointer carries no state, so the count lives outside the function. It is shared
// by all parameter runs, and the test resets it first.
int otherTableCalls = 0;
int __stdcall otherUpdateElements(ElementHeader*) { return ++otherTableCalls; }

TEST_P(LifecycleTest, AReplacedServicesAddressTakesEffectAtTheNextCall) {
    // A copy that differs in one entry. The first update must reach the recorder and the second
    // the replacement; a module that remembered the first table would leave the counts at 0 and 2.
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
    // With a nonzero slot, the zero from onInstall cannot be put down to an empty host slot.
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
        // KillElements is tested by itself because it lies outside the range from QueryElements to
        // DrawElements.
        const bool element = (call.slot >= QueryElements && call.slot <= DrawElements) || call.slot == KillElements;
        const bool mouse = call.slot >= InstallMouseRects && call.slot <= UnregisterMouseRects;
        EXPECT_TRUE(element || (mouse && GetParam().mouseAreas) ||
                    (call.slot == SendEvent && GetParam().initializeEvent))
            << call;
    }
}

// The table onInstall hands over: a Parent entry, Child entries, an End
// entry; each Child box, from the Parent's corner, inside the background and
// with a handler in the module's code, which asks the host only for events,
// panel requests and variable refreshes.
TEST_P(LifecycleTest, TheMouseTableHoldsAreasInsideTheBackgroundWithHandlersOfTheirOwn) {
    auto* table = reinterpret_cast<MouseRect*>(install(0, 0x2000));
    if (!GetParam().mouseAreas) GTEST_SKIP() << "no mouse areas";
    auto background = BitmapResource::find(module->handle(), 0x1000, GetParam().language);
    ASSERT_TRUE(background);
    const std::span<MouseRect> entries = mouseTableEntries(table);
    ASSERT_GE(entries.size(), 2u);
    EXPECT_EQ(entries.front().kind, MouseRectKind::Parent);
    EXPECT_EQ(entries.back().kind, MouseRectKind::End);
    const Box& parent = entries.front().box;
    for (MouseRect& child : entries.subspan(1, entries.size() - 2)) {
        SCOPED_TRACE("mouse area " + std::to_string(&child - entries.data()));
        EXPECT_EQ(child.kind, MouseRectKind::Child);
        const Box box = {parent.x + child.box.x, parent.y + child.box.y, child.box.width, child.box.height};
        EXPECT_GT(box.width, 0);
        EXPECT_GT(box.height, 0);
        EXPECT_TRUE(box.x >= 0 && box.y >= 0 && box.x + box.width <= background->width() &&
                    box.y + box.height <= background->height());
        ASSERT_TRUE(inCode(module->handle(), reinterpret_cast<const void*>(child.handler)));
        services.clear();
        Point point{box.x, box.y};
        child.handler(&point, child.flags);
        for (const ServiceCall& call : services.calls)
            EXPECT_TRUE(call.slot == SendEvent || call.slot == PanelRequest || call.slot == RefreshVariable) << call;
    }
}

// Every value callback lies in the module's code, answers a finite value for
// a variable at 0, and asks the host for nothing but refreshes of bindings
// in writable memory.
TEST_P(LifecycleTest, ValueCallbacksAnswerFiniteValuesAndOnlyRefreshVariables) {
    std::vector<std::pair<VariableBinding*, ValueCallback>> axes;
    std::vector<ElementHeader*> all = {&module->root().header};
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (ElementHeader* child : GaugeModule::children(*all[i])) all.push_back(child);
        auto add = [&](auto& axis) { axes.push_back({&axis.binding, axis.callback}); };
        if (all[i]->kind == ElementKind::Slider) {
            auto& slider = *reinterpret_cast<SliderElement*>(all[i]);
            add(slider.x), add(slider.y);
        } else if (all[i]->kind == ElementKind::MovingImage) {
            auto& moving = *reinterpret_cast<MovingImageElement*>(all[i]);
            add(moving.x), add(moving.y);
        } else if (all[i]->kind == ElementKind::Sprite) {
            auto& sprite = *reinterpret_cast<SpriteElement*>(all[i]);
            add(sprite.x), add(sprite.y), add(sprite.third);
        }
    }
    for (auto [binding, callback] : axes) {
        if (!callback) continue;
        SCOPED_TRACE("the callback of variable " + std::to_string(binding->token));
        ASSERT_TRUE(inCode(module->handle(), reinterpret_cast<const void*>(callback)));
        services.clear();
        binding->value = 0.0;
        EXPECT_TRUE(std::isfinite(callback(binding)));
        for (const ServiceCall& call : services.calls) {
            EXPECT_EQ(call.slot, RefreshVariable) << call;
            EXPECT_TRUE(writable(reinterpret_cast<const void*>(call.args.at(0)), sizeof(VariableBinding))) << call;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(GAUGE_MODULE_SET, LifecycleTest, testing::ValuesIn(builtModules()),
                         [](const auto& info) { return testName(info.param); });

}  // namespace
}  // namespace gauge_test
