/*
 * Checks that process-wide objects are made on first use, once even when threads race, and are
 * destroyed by their GlobalOrder places and not by when they were made. Tracked objects add a text
 * to gEvents from constructor and destructor, and the tests compare that list. The globals outlive
 * single tests, so the fixture destroys leftovers before it clears the list. The exit test runs in
 * a child process, where the events are read from standard error instead. The remaining tests
 * cover shared constants and the null pointer kept per type.
 */
#include "KWFramework/ObjectBase/NullRCPtr.h"
#include "KWFramework/System/DebugLog.h"
#include "KWFramework/System/GlobalOrder.h"
#include "KWFramework/System/ProcessConstants.h"
#include "KWFramework/System/ProcessGlobal.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using KW::ProcessGlobal;
namespace GlobalOrder = KW::GlobalOrder;

// No lock guards this list: the racing test lets other threads add to it, but reads it only after
// joining them.
std::vector<std::string> gEvents;
// Set in a child process that exits: events then also go to standard error.
bool gEchoEvents = false;

void Record(std::string event)
{
    // A direct write to the descriptor needs no stream object, so it still works while the process
    // is exiting.
    if (gEchoEvents) {
        const std::string line = event + ";";
        (void)::write(STDERR_FILENO, line.data(), line.size());
    }
    gEvents.push_back(std::move(event));
}

// Records its making and destruction; the MIDI stand-in checks that the lock
// it uses in its destructor still exists.
struct Tracked {
    explicit Tracked(std::string name) : mName(std::move(name)) { Record("make " + mName); }
    // Runs after the destructor body of a derived type, so what MidiComm records about the lock
    // comes before its own "destroy midi".
    virtual ~Tracked() { Record("destroy " + mName); }
    std::string mName;
};

struct Lock : Tracked {
    Lock() : Tracked("lock") {}
    bool alive = true;
    ~Lock() override { alive = false; }
};

// Initialised at compile time, so no object is made here; that waits for the first use. Lock has a
// default constructor and needs no maker function, while a plain Tracked needs one to pass its
// name.
constinit ProcessGlobal<Lock> gLock(GlobalOrder::NotificationLock);
constinit ProcessGlobal<Tracked> gPool(GlobalOrder::NotificationPool, [] { return new Tracked("pool"); });
constinit ProcessGlobal<Tracked> gText(GlobalOrder::ConstantTexts, [] { return new Tracked("text"); });
constinit ProcessGlobal<Tracked> gManager(GlobalOrder::NotificationCenterManager,
                                          [] { return new Tracked("manager"); });

struct MidiComm : Tracked {
    MidiComm() : Tracked("midi") {}
    ~MidiComm() override
    {
        // Stopping threads post notifications under the notification lock.
        Record(gLock.Exists() && gLock->alive ? "midi sees the lock" : "midi lost the lock");
    }
};
constinit ProcessGlobal<MidiComm> gMidi(GlobalOrder::MidiComm);

class ProcessGlobalsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Destroying comes before clearing, otherwise the "destroy" events of leftover objects
        // would show up in the next test's list.
        KW::ProcessGlobals::GetInstance().DestroyAll();
        gEvents.clear();
    }
    void TearDown() override { KW::ProcessGlobals::GetInstance().DestroyAll(); }
};

TEST_F(ProcessGlobalsTest, ObjectsAreMadeOnFirstUseOnce)
{
    EXPECT_FALSE(gPool.Exists());
    Tracked* first = &gPool.Get();
    EXPECT_TRUE(gPool.Exists());
    EXPECT_EQ(&gPool.Get(), first);
    // One "make" event after two calls of Get shows that the second call built nothing.
    EXPECT_EQ(gEvents, std::vector<std::string>{"make pool"});
}

TEST_F(ProcessGlobalsTest, DestructionFollowsThePlacesNotTheMaking)
{
    // The MIDI object is made first, the lock it needs last.
    gMidi.Get();
    gText.Get();
    gManager.Get();
    gPool.Get();
    gLock.Get();
    gEvents.clear();
    KW::ProcessGlobals::GetInstance().DestroyAll();
    // Made in the order midi, text, manager, pool, lock. The expected order is neither that nor
    // its reverse, so only the places can produce it.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"midi sees the lock", "destroy midi", "destroy manager",
                                                 "destroy text", "destroy pool", "destroy lock"}));
    EXPECT_FALSE(gMidi.Exists());
    EXPECT_FALSE(gLock.Exists());
}

TEST_F(ProcessGlobalsTest, EqualPlacesGoInTheReverseOrderOfMaking)
{
    static constinit ProcessGlobal<Tracked> a(GlobalOrder::EmptyContainers, [] { return new Tracked("a"); });
    static constinit ProcessGlobal<Tracked> b(GlobalOrder::EmptyContainers, [] { return new Tracked("b"); });
    // Made as b, then a, so the reverse of the making is a, b.
    b.Get();
    a.Get();
    gEvents.clear();
    KW::ProcessGlobals::GetInstance().DestroyAll();
    EXPECT_EQ(gEvents, (std::vector<std::string>{"destroy a", "destroy b"}));
}

TEST_F(ProcessGlobalsTest, AnObjectAskedForAfterItsDestructionIsMadeAgain)
{
    Tracked* first = &gPool.Get();
    KW::ProcessGlobals::GetInstance().DestroyAll();
    EXPECT_FALSE(gPool.Exists());
    gPool.Get();
    (void)first;
    // The addresses could not prove a new object, because the allocator may hand out the same
    // memory again. The second "make pool" does prove it.
    EXPECT_EQ(gEvents, (std::vector<std::string>{"make pool", "destroy pool", "make pool"}));
}

TEST_F(ProcessGlobalsTest, ThreadsRacingForTheFirstUseGetOneObject)
{
    std::vector<std::thread> threads;
    // Sized before the threads start, so each thread writes its own element and the vector never
    // reallocates under them.
    std::vector<Tracked*> seen(8);
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &gText.Get(); });
    for (auto& thread : threads)
        thread.join();
    for (Tracked* object : seen)
        EXPECT_EQ(object, seen[0]);
    EXPECT_EQ(gEvents, std::vector<std::string>{"make text"});
}

TEST_F(ProcessGlobalsTest, TheDebugLogOutlivesTheSingletonsAndPools)
{
    KW::DebugLog::GetInstance();
    gMidi.Get();
    gPool.Get();
    const std::vector<int> order = KW::ProcessGlobals::GetInstance().GetDestructionOrder();
    // Made as log, midi, pool; the log still comes last, and midi still goes before the pool.
    EXPECT_EQ(order, (std::vector<int>{GlobalOrder::MidiComm, GlobalOrder::NotificationPool, GlobalOrder::DebugLog}));
}

void MakeInTheWrongOrderAndExit()
{
    gMidi.Get();
    gManager.Get();
    gLock.Get();
    // Switched on only after the objects are made, so the "make" events stay out of the text the
    // parent matches.
    gEchoEvents = true;
    std::exit(0);
}

TEST(ProcessGlobalsExitTest, ProcessExitDestroysInTheSameOrder)
{
    // In this style the child runs the test program afresh, so it does not inherit objects that
    // earlier tests made.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(MakeInTheWrongOrderAndExit(), ::testing::ExitedWithCode(0),
                "^midi sees the lock;destroy midi;destroy manager;destroy lock;$");
}

TEST(ProcessConstantsTest, TextsAndEmptyContainers)
{
    EXPECT_EQ(KW::ProcessConstants::EmptyWideText().GetLength(), 0u);
    EXPECT_EQ(KW::ProcessConstants::EmptyNarrowText().GetLength(), 0u);
    EXPECT_EQ(KW::ProcessConstants::WideBlank().GetView(), u" ");
    EXPECT_EQ(KW::ProcessConstants::WideLineFeed().GetView(), u"\n");
    EXPECT_EQ(KW::ProcessConstants::Base64Alphabet().GetView(),
              "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    EXPECT_EQ(&KW::ProcessConstants::WideBlank(), &KW::ProcessConstants::WideBlank());
    EXPECT_EQ(KW::ProcessConstants::EmptyStringArray().GetCount(), 0u);
    EXPECT_EQ(KW::ProcessConstants::EmptyNarrowStringArray().GetCount(), 0u);
    EXPECT_EQ(KW::ProcessConstants::EmptyCharacterArray().GetCount(), 0u);
}

struct Found : KW::LRefCountedObject {};

const KW::RCPtr<Found>& FindNothing()
{
    return KW::NullRCPtr<Found>;
}

TEST(NullRCPtrTest, OneNullPerTypeReturnedByReference)
{
    const KW::RCPtr<Found>& none = FindNothing();
    EXPECT_FALSE(none);
    // Equal addresses show that both calls refer to one lasting object and not to a temporary.
    EXPECT_EQ(&none, &FindNothing());
    const KW::ConstRCPtr<Found>& asConst = KW::NullRCPtr<Found>;
    EXPECT_EQ(asConst, nullptr);
}

} // namespace
