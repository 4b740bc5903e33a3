// The two height callbacks of the built tornsey.gau, reached through the
// records that name them, against a host whose refreshVariable fills the
// ground binding during the call.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <iomanip>
#include <limits>
#include <memory>
#include <sstream>

#include "gauge_module.h"
#include "recording_services.h"
#include "root_child.h"

namespace gauge_test {
namespace {

using namespace panel;

// The tests take the callback pointers out of the module's records and call them directly with a
// binding of their own, while the recording services play the host. During a call the recorder
// logs the refresh and runs the `during` hook, which writes the ground value into the binding it
// was handed. Results are compared with heightTimes, mostly as bit patterns, so a change in the
// order of operations shows up. The services must be bound before a callback is expected to
// compute anything; unbound, it has to answer zero.
constexpr double metresToScaleRows = -0.84;
constexpr double metresToFeet = 3.28084;

// The callbacks' arithmetic, done here in the same doubles and order.
double heightTimes(double value, double ground, double factor) { return (value - ground / 256.0) * factor; }

// Comparing text that holds the bit pattern tells 0.0 from -0.0 and lets a NaN equal itself,
// neither of which == does. The 17 digits are there to make a failure readable.
std::string bits(double x) {
    std::ostringstream out;
    out << std::setprecision(17) << x << " (0x" << std::hex << std::bit_cast<std::uint64_t>(x) << ")";
    return out.str();
}
#define EXPECT_SAME_BITS(actual, expected) EXPECT_EQ(bits(actual), bits(expected))

// The recorder keeps arguments as 32-bit words, so turning one back into a pointer works only
// where pointers are 32 bits wide.
VariableBinding* bindingAt(u32 address) { return reinterpret_cast<VariableBinding*>(address); }

class HeightCallbacksTest : public testing::Test {
protected:
    // A module fresh from loading for every test: its ground binding as at load.
    void SetUp() override {
        module = std::make_unique<GaugeModule>("tornsey");
        module->bind(&services.table);
    }
    // Unbinds while the services still exist, since the fixture's members are destroyed only after
    // TearDown.
    void TearDown() override { module->bind(nullptr); }

    // The root's first child is the hundreds scale, the second the thousands tape.
    SpriteElement& scale() const { return child<SpriteElement>(*module, 0); }
    MovingImageElement& tape() const { return child<MovingImageElement>(*module, 1); }
    ValueCallback toScaleOffset() const { return scale().y.callback; }
    ValueCallback toFeet() const { return tape().y.callback; }

    // The binding the callbacks hand to refreshVariable, found by one call.
    VariableBinding* groundBinding() {
        // The probe runs once per fixture, and its log entry is cleared so that tests count only
        // their own calls. at() throws if the callback made no call, where plain indexing would
        // read past the end.
        if (!ground) {
            VariableBinding height{.token = 73};
            toFeet()(&height);
            ground = bindingAt(services.calls.at(0).args.at(0));
            services.clear();
        }
        return ground;
    }

    // Calls `callback` on variable 73 at `value` while the host answers its
    // refresh with `groundValue`. What stood in the ground binding before the
    // call is stale and must not be the ground used.
    double read(ValueCallback callback, double value, double groundValue) {
        // The lookup has to come before the hook is installed, or the probing call would run the
        // hook too. A callback that read the ground before refreshing it would use 7.5e7 / 256 =
        // 292968.75 metres, far from any reading tested.
        groundBinding()->value = 7.5e7;
        services.during = [&](const ServiceCall& call) {
            if (call.slot == RefreshVariable) bindingAt(call.args.at(0))->value = groundValue;
        };
        VariableBinding height{.token = 73, .value = value};
        const double result = callback(&height);
        // The hook holds references to this call's arguments, so it must be gone before they are.
        services.during = nullptr;
        return result;
    }

    RecordingServices services;
    std::unique_ptr<GaugeModule> module;
    VariableBinding* ground = nullptr;
};

struct Reading {
    double value;       // variable 73, metres
    double ground;      // variable 2, 1/256 metre
};

TEST_F(HeightCallbacksTest, WorkedReadingsGiveTheirStatedResults) {
    struct Case {
        Reading reading;
        double feet, scaleOffset;
    };
    // For ground 25856 the division gives 101 metres, so a value of 100 lies one metre below it:
    // -3.28084 feet and +0.84 rows. At 304.8 metres the offset is -256.032 rows, close to one full
    // height of the 256-row scale texture.
    const Case cases[] = {
        {{0.0, 0.0}, 0.0, 0.0},
        {{304.8, 0.0}, 1000.000032, -256.032},
        {{1000.0, 256000.0}, 0.0, 0.0},
        {{100.0, 25856.0}, -3.28084, 0.84},
        {{1500.0, 128000.0}, 3280.84, -840.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.reading.value << ", ground " << c.reading.ground);
        const double feet = read(toFeet(), c.reading.value, c.reading.ground);
        const double scaleOffset = read(toScaleOffset(), c.reading.value, c.reading.ground);
        EXPECT_EQ(feet, c.feet);
        EXPECT_EQ(scaleOffset, c.scaleOffset);
        // The literal comparison above accepts either sign of zero, but the bits do not: at height
        // zero the negative factor makes the scale offset -0.0.
        EXPECT_SAME_BITS(feet, heightTimes(c.reading.value, c.reading.ground, metresToFeet));
        EXPECT_SAME_BITS(scaleOffset, heightTimes(c.reading.value, c.reading.ground, metresToScaleRows));
    }
}

TEST_F(HeightCallbacksTest, ResultsAreTheDoubleArithmeticBitForBitUnclamped) {
    // Pairs such as 0.1 and 0.3 round at each step and expose a different order of operations,
    // while 8848.86 * 256 divides back exactly and gives zero. The huge and infinite entries would
    // show a clamp.
    const Reading readings[] = {
        {0.0, 0.0},         {304.8, 0.0},          {1000.0, 256000.0},  {100.0, 25856.0},
        {1500.0, 128000.0}, {10.0, 12800.0},       {-20.0, 0.0},        {40000.0, 0.0},
        {30785.28, 0.0},    {1234.5678, 98765.4321}, {0.1, 0.3},        {8848.86, 8848.86 * 256},
        {-1e6, -3e8},       {1e-300, 0.0},         {0.0, 1e300},        {std::numeric_limits<double>::infinity(), 0.0},
    };
    for (const Reading& r : readings) {
        SCOPED_TRACE(testing::Message() << "value " << r.value << ", ground " << r.ground);
        EXPECT_SAME_BITS(read(toFeet(), r.value, r.ground), heightTimes(r.value, r.ground, metresToFeet));
        EXPECT_SAME_BITS(read(toScaleOffset(), r.value, r.ground), heightTimes(r.value, r.ground, metresToScaleRows));
    }
    // Below the ground and past the top of the tape, the results stand as computed.
    EXPECT_LT(read(toFeet(), 10.0, 12800.0), -131.0);
    // The ground is 12800 / 256 = 50 metres, so the height is -40: -131.2336 feet and +33.6 rows.
    EXPECT_GT(read(toScaleOffset(), 10.0, 12800.0), 33.0);
    EXPECT_GT(read(toFeet(), 40000.0, 0.0), 131000.0);
}

TEST_F(HeightCallbacksTest, EachCallRefreshesTheModulesGroundBindingOnceAndWritesNothing) {
    // The ground binding must be none of these. If it were shared with an axis, a refresh made by
    // a callback would overwrite that axis's own variable.
    const VariableBinding* elementBindings[] = {&scale().x.binding, &scale().y.binding, &scale().third.binding,
                                                &tape().x.binding, &tape().y.binding};
    VariableBinding* firstGround = nullptr;
    bool first = true;
    for (ValueCallback callback : {toFeet(), toScaleOffset(), toFeet()}) {
        // The fields are filled with nonzero values so that the byte comparison after the call
        // notices a callback that clears one.
        VariableBinding height{.token = 73, .hostData = 11, .valueType = 3, .value = 500.0, .previousValue = 499.0};
        const VariableBinding heightBefore = height;
        VariableBinding groundAtRefresh{};
        services.clear();
        services.during = [&](const ServiceCall& call) {
            VariableBinding* binding = bindingAt(call.args.at(0));
            // Copied before the hook writes, since afterwards the state in which the callback
            // handed the binding over is gone.
            groundAtRefresh = *binding;
            binding->value = 2560.0;
        };
        const double result = callback(&height);
        services.during = nullptr;

        ASSERT_EQ(services.calls.size(), 1u);
        ASSERT_EQ(services.calls[0].slot, RefreshVariable);
        ASSERT_EQ(services.calls[0].args.size(), 1u);
        VariableBinding* ground = bindingAt(services.calls[0].args[0]);
        EXPECT_NE(ground, &height);
        for (const VariableBinding* binding : elementBindings) EXPECT_NE(ground, binding);
        if (!firstGround) firstGround = ground;
        EXPECT_EQ(ground, firstGround) << "both callbacks refresh the one ground binding";

        EXPECT_EQ(groundAtRefresh.token, 2u);
        // Only the first turn can see the state at load, because the hook leaves 2560 in the same
        // binding for the turns after it.
        if (first) {
            EXPECT_EQ(groundAtRefresh.hostData | groundAtRefresh.valueType, 0u) << "ground binding at load";
            EXPECT_EQ(groundAtRefresh.value, 0.0);
            EXPECT_EQ(groundAtRefresh.previousValue, 0.0);
            first = false;
        }
        // The host's refresh stands; the callback changed neither binding.
        EXPECT_EQ(ground->value, 2560.0);
        EXPECT_EQ(ground->token, 2u);
        EXPECT_EQ(std::memcmp(&height, &heightBefore, sizeof height), 0);
        // The ground is 2560 / 256 = 10 metres, so 490 metres are scaled: 1607.6116 feet or -411.6
        // rows.
        EXPECT_SAME_BITS(result, heightTimes(500.0, 2560.0, callback == toFeet() ? metresToFeet : metresToScaleRows));
    }
}

TEST_F(HeightCallbacksTest, ValueIsTheOneReadBeforeTheRefresh) {
    for (ValueCallback callback : {toFeet(), toScaleOffset()}) {
        VariableBinding height{.token = 73, .value = 800.0};
        services.during = [&](const ServiceCall& call) {
            bindingAt(call.args.at(0))->value = 0.0;
            // Changes the caller's binding in the middle of the call. A callback that loaded the
            // value after the refresh would scale -1.0e9, not the expected 800.
            height.value = -1.0e9;
        };
        const double result = callback(&height);
        services.during = nullptr;
        EXPECT_SAME_BITS(result, heightTimes(800.0, 0.0, callback == toFeet() ? metresToFeet : metresToScaleRows));
    }
}

TEST_F(HeightCallbacksTest, WithoutServicesAnswerZeroAndCallNothing) {
    module->bind(nullptr);
    for (ValueCallback callback : {toFeet(), toScaleOffset()}) {
        VariableBinding height{.token = 73, .value = 304.8};
        // Requires +0.0 exactly. The height is nonzero, so a callback that went on computing with
        // a zero ground would give about 1000 feet or -256 rows.
        EXPECT_SAME_BITS(callback(&height), 0.0);
    }
    EXPECT_TRUE(services.calls.empty());
}

// Kept at namespace scope because the table holds a plain function pointer, which can't carry a
// captured counter.
int otherRefreshes = 0;
int __stdcall otherRefreshVariable(VariableBinding* binding) {
    binding->value = 25600.0;
    return ++otherRefreshes;
}

TEST_F(HeightCallbacksTest, AReplacedServicesAddressTakesEffectAtTheNextCall) {
    PanelServices other = services.table;
    other.refreshVariable = otherRefreshVariable;
    otherRefreshes = 0;
    VariableBinding height{.token = 73, .value = 100.0};
    // The first call goes to the recorder, so that a callback which kept the services address from
    // its first use would be caught by the calls after the rebind.
    toFeet()(&height);
    module->bind(&other);
    // 25600 / 256 equals the height of 100, so the feet are +0.0. The scale offset below is -0.0,
    // which is why it is compared with heightTimes and not with 0.0.
    EXPECT_SAME_BITS(toFeet()(&height), 0.0);
    EXPECT_SAME_BITS(toScaleOffset()(&height), heightTimes(100.0, 25600.0, metresToScaleRows));
    EXPECT_EQ(otherRefreshes, 2);
    EXPECT_EQ(services.calls.size(), 1u);
}

}  // namespace
}  // namespace gauge_test
