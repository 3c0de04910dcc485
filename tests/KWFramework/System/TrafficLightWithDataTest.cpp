/*
 * Checks a traffic light that carries a reference-counted object: SetData stores the object and
 * turns the light green, while SetRed and ClearData reset the two separately. Result objects count
 * their own destruction, which shows when the light lets go of its reference. One test repeats a
 * hand-over between a producer thread and a waiting consumer.
 */
#include "KWFramework/ObjectBase/RCPtr.h"
#include "KWFramework/System/TrafficLightWithData.h"
#include "KWFramework/System/WaitResult.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace KW {
namespace {

struct Result : virtual LRefCountedObject {
    explicit Result(int value, std::atomic<int>* destroyed = nullptr) : value(value), destroyed(destroyed) {}
    ~Result() override
    {
        if (destroyed)
            ++*destroyed;
    }
    int value;
    std::atomic<int>* destroyed;
};

// Gives -1 for no data or for another type. The cast has to be dynamic because Result derives
// virtually from LRefCountedObject, and static_cast cannot go down from a virtual base.
int ValueOf(const ConstRCPtr<LRefCountedObject>& data)
{
    const auto* result = dynamic_cast<const Result*>(data.Get());
    return result ? result->value : -1;
}

TEST(TrafficLightWithDataTest, NewLightIsRedWithoutData)
{
    TrafficLightWithData light;
    EXPECT_FALSE(light.IsGreen());
    EXPECT_FALSE(light.GetData());
}

TEST(TrafficLightWithDataTest, StoringTheHeldDataKeepsItAndStillTurnsGreen)
{
    std::atomic<int> destroyed{0};
    TrafficLightWithData light;
    ConstRCPtr<LRefCountedObject> data(new Result(7, &destroyed));
    light.SetData(data);
    // Red again, so that the second SetData has a change to make even though the object is the one
    // already held.
    light.SetRed();

    EXPECT_TRUE(light.SetData(data));
    EXPECT_TRUE(light.IsGreen());
    EXPECT_EQ(light.GetData(), data);
    EXPECT_EQ(destroyed.load(), 0);
}

TEST(TrafficLightWithDataTest, NewDataReplacesAndReleasesTheOld)
{
    std::atomic<int> destroyed{0};
    TrafficLightWithData light;
    // The temporary pointer is gone at the end of this statement, which leaves the light as the
    // sole owner. The count of 1 after the next SetData therefore comes from the light's own
    // release.
    light.SetData(ConstRCPtr<LRefCountedObject>(new Result(1, &destroyed)));
    light.SetData(ConstRCPtr<LRefCountedObject>(new Result(2, &destroyed)));
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_EQ(ValueOf(light.GetData()), 2);
}

TEST(TrafficLightWithDataTest, DestructionReleasesTheData)
{
    std::atomic<int> destroyed{0};
    {
        TrafficLightWithData light;
        light.SetData(ConstRCPtr<LRefCountedObject>(new Result(1, &destroyed)));
    }
    EXPECT_EQ(destroyed.load(), 1);
}

// The consumer's side of a hand-over: red and no result before each request,
// then a timed wait for the producer's answer.
TEST(TrafficLightWithDataTest, HandsResultsOverBetweenThreads)
{
    TrafficLightWithData light;
    for (int request = 0; request < 200; ++request) {
        light.SetRed();
        light.ClearData();
        std::thread producer([&light, request] {
            light.SetData(ConstRCPtr<LRefCountedObject>(new Result(request)));
        });
        ASSERT_EQ(light.Wait(10000), kWaitObject0);
        EXPECT_EQ(ValueOf(light.GetData()), request);
        // Joined before the next round, so this producer cannot turn the light green after that
        // round has reset it.
        producer.join();
    }
}

TEST(TrafficLightWithDataTest, WaitWithoutAnAnswerTimesOut)
{
    TrafficLightWithData light;
    EXPECT_EQ(light.Wait(10), kWaitTimeout);
    EXPECT_FALSE(light.GetData());
}

} // namespace
} // namespace KW
